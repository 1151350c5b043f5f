// The registry: every parameter name is requested once per process, in load order, and the
// host services are bound by the names the compiler gives the host's declarations.
#include <string>
#include <vector>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

// Names the records request while the library loads, in load order.
const std::vector<std::string> kLoadOrder = {
    "TOTAL_AIR_TEMP", "ESS_SERV_BUS", "GEN_BUS", "GTS_RPM", "ENGINE_EGT", "EPR", "HPC_Press",
    "ControlInd_THROTTLE", "N1_RPM", "ADJUSTED_ALTITUDE", "CURRENT_IAS", "WheelsWarnOn",
    "ControlInd_PITCH", "ControlInd_ROLL", "ControlInd_PEDAL", "PITOT_ICED", "CCIP_V",
    "VelVecVert", "VelVecHorz", "HUD_W_ON", "HUD_Caution", "WarningOn", "CautionOn", "LAW",
    "BINGO", "CURRENT_FUELT", "LAW_BINGO_Rejected", "RejectOptionOn", "LAW_Advisory",
    "LAW_Flash", "BINGO_Advisory", "BINGO_Flash", "WIND_X", "WIND_Y", "UNITS_AOA", "SunValue",
    "TEST_FmMaster", "TEST_netMaster"};

const std::vector<std::string> kDeviceLinkNames = {
    "ILS_GS", "ILS_LOC", "ElecSys_PTR", "VOR_DIAL_WHOLE_Nxx", "VOR_DIAL_WHOLE_xNx",
    "VOR_DIAL_WHOLE_xxN", "VOR_DIAL_DEC_Nx", "VOR_DIAL_DEC_xN"};

std::vector<std::string> KnownNames() {
    std::vector<std::string> names;
    for (int i = 0; i < standin::ParameterCount(); ++i) names.push_back(standin::ParameterName(i));
    return names;
}

TEST_F(PluginTest, EveryNameIsRequestedOnceAtLoadInLoadOrder) {
    EXPECT_EQ(KnownNames(), kLoadOrder);
    for (const std::string& name : kLoadOrder)
        EXPECT_EQ(standin::HandleRequests(name.c_str()), 1) << name;
    EXPECT_EQ(standin::TotalHandleRequests(), static_cast<int>(kLoadOrder.size()));

    // Steps, starts and the read-back never ask again.
    plugin.SeaLevelAtmosphere();
    plugin.Step(50);
    fm().cold_start();
    fm().hot_start();
    plugin.Step(5);
    fm().release();
    EXPECT_EQ(standin::TotalHandleRequests(), static_cast<int>(kLoadOrder.size()));
}

TEST_F(PluginTest, DeviceLinkNamesAreRequestedAgainOnEveryInstallPath) {
    fm().set_plugin_data_install_path("/anywhere");
    std::vector<std::string> expected = kLoadOrder;
    expected.insert(expected.end(), kDeviceLinkNames.begin(), kDeviceLinkNames.end());
    EXPECT_EQ(KnownNames(), expected);
    fm().set_plugin_data_install_path(nullptr);
    for (const std::string& name : kDeviceLinkNames)
        EXPECT_EQ(standin::HandleRequests(name.c_str()), 2) << name;
    for (const std::string& name : kLoadOrder)
        EXPECT_EQ(standin::HandleRequests(name.c_str()), 1) << name;
}

}  // namespace
