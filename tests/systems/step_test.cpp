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
}

TEST_F(PluginTest, StepRunsTheHydraulicsFromTheEngineSpeed) {
    plugin.SeaLevelAtmosphere();
    g().engine_speed = 55.0;  // as the engine publishes it
    plugin.Step(167);         // just over 1 s
    EXPECT_EQ(g().hyd_pressure_1, 3000.0);
    EXPECT_EQ(g().hyd_pressure_2, 3000.0);
    EXPECT_EQ(g().hyd_pressure_3, 3000.0);
    EXPECT_EQ(standin::CockpitArg(310), 0.75f);
    EXPECT_EQ(g().flags[12], 0);
    EXPECT_EQ(g().flags[16], 0);
}

}  // namespace
