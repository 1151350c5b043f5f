// The host members the radio module calls, bound by their decorated names in CockpitBase.
// Each is called through a plain function pointer whose first parameter is the object; a
// returned reference arrives as an address, which the host gives as null for "none".
#pragma once

namespace tolvane {

struct HostRadioApi {
    void (*connect_electric)(void* radio, void* item);       // avUHF_ARC_164
    void* (*getCommunicator)(void* radio);                   // avBaseRadio
    void (*setOnOff)(void* communicator, bool on);           // avCommunicator
    void (*setReceiverOnOff)(void* communicator, bool on);
    void (*setTransmitterOnOff)(void* communicator, bool on);
    void (*setAsCurrent)(void* communicator);
    void (*pushToTalk)(void* intercom, bool pressed);        // avIntercom
    void* (*getDCbus)(void* electric_system, int n);         // avSimpleElectricSystem
};

constexpr int kHostRadioEntryCount = 8;
static_assert(sizeof(HostRadioApi) == kHostRadioEntryCount * sizeof(void*),
              "one pointer-sized entry per member, in table order");

// The decorated names, in the order of the entries of HostRadioApi.
extern const char* const kHostRadioNames[kHostRadioEntryCount];

// A fresh table from the already-loaded CockpitBase; an entry whose member is not exported,
// or all of them when the module is not loaded, is null.
HostRadioApi BindHostRadioApi();

}  // namespace tolvane
