// The systems as the step runs them, through the exports and the stand-in host.
#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

TEST_F(PluginTest, StepRunsTheElectricsOfADarkAircraft) {
    plugin.SeaLevelAtmosphere();
    plugin.Step();
    EXPECT_EQ(standin::NumberWrites("ESS_SERV_BUS"), 1);
    EXPECT_EQ(standin::NumberWrites("GEN_BUS"), 1);
    EXPECT_EQ(standin::CockpitArg(304), -2.625f);
    EXPECT_EQ(g().flags[7], 1);
    EXPECT_EQ(g().dc_voltage_a, 0.0);
    // The exterior lights are sent every step, dark without power.
    for (int arg : {189, 190, 191, 192, 193, 195}) {
        EXPECT_EQ(standin::ExternalArgWrites(arg), 1) << arg;
        EXPECT_EQ(standin::ExternalArg(arg), 0.0f) << arg;
    }
    EXPECT_EQ(standin::ExternalArgWrites(194), 0);
}

}  // namespace
