#include "radio_module/host_radio_api.h"

#include <cstring>

#include "platform/host_module.h"

namespace tolvane {

// What the platform's compiler makes of the declarations in platform/host_classes.h; a test
// holds the Itanium names against the members that g++ compiles from those declarations.
const char* const kHostRadioNames[kHostRadioEntryCount] = {
#if defined(_WIN32)
    "?connect_electric@avUHF_ARC_164@cockpit@@IEAAXAEAVItemBase@Elec@EagleFM@@@Z",
    "?getCommunicator@avBaseRadio@cockpit@@QEAAAEAVavCommunicator@2@XZ",
    "?setOnOff@avCommunicator@cockpit@@QEAAX_N@Z",
    "?setReceiverOnOff@avCommunicator@cockpit@@QEAAX_N@Z",
    "?setTransmitterOnOff@avCommunicator@cockpit@@QEAAX_N@Z",
    "?setAsCurrent@avCommunicator@cockpit@@QEAAXXZ",
    "?pushToTalk@avIntercom@cockpit@@IEAAX_N@Z",
    "?getDCbus@avSimpleElectricSystem@cockpit@@QEAAAEAVWire@Elec@EagleFM@@H@Z",
#else
    "_ZN7cockpit13avUHF_ARC_16416connect_electricERN7EagleFM4Elec8ItemBaseE",
    "_ZN7cockpit11avBaseRadio15getCommunicatorEv",
    "_ZN7cockpit14avCommunicator8setOnOffEb",
    "_ZN7cockpit14avCommunicator16setReceiverOnOffEb",
    "_ZN7cockpit14avCommunicator19setTransmitterOnOffEb",
    "_ZN7cockpit14avCommunicator12setAsCurrentEv",
    "_ZN7cockpit10avIntercom10pushToTalkEb",
    "_ZN7cockpit22avSimpleElectricSystem8getDCbusEi",
#endif
};

HostRadioApi BindHostRadioApi() {
    const platform::ModuleHandle cockpit = platform::FindLoadedModuleWide("CockpitBase");
    void* entries[kHostRadioEntryCount];
    for (int i = 0; i < kHostRadioEntryCount; ++i)
        entries[i] = platform::FindExport(cockpit, kHostRadioNames[i]);
    // Data and code addresses share one representation on both targets; copying the block
    // avoids a cast between object and function pointers.
    HostRadioApi api;
    std::memcpy(&api, entries, sizeof api);
    return api;
}

}  // namespace tolvane
