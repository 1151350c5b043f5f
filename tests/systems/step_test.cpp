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

TEST_F(PluginTest, AirDrivenTurbineHoldsPressure2AfterAnEngineFailureInFlight) {
    plugin.SeaLevelAtmosphere();
    plugin.BodyState(150.0, 0.0, 0.0);  // EAS well above the 61 m/s of full turbine speed
    fm().set_internal_fuel(1000.0);
    fm().hot_start_in_air();
    plugin.Step(100);
    EXPECT_EQ(standin::ExternalArg(60), 0.0f);

    fm().set_command(3019, 0.0f);  // engine switch off: the engine winds down to windmilling
    plugin.Step(5000);             // 30 s
    EXPECT_LT(g().engine_speed, 27.5);  // pump below 1500
    EXPECT_EQ(g().flags[16], 1);
    EXPECT_EQ(standin::ExternalArg(60), 1.0f);
    // Pressure 1 has fallen to the windmilling pump; the turbine holds pressure 2 up.
    EXPECT_NEAR(g().hyd_pressure_1, g().engine_speed / 55.0 * 3000.0, 1e-6);
    EXPECT_GE(g().hyd_pressure_2, 3000.0);
    EXPECT_EQ(g().flags[12], 1);
    EXPECT_EQ(g().flags[6], 0);
    // The turbine turns: its animation phase moves every step.
    const float phase = standin::ExternalArg(61);
    plugin.Step();
    EXPECT_NE(standin::ExternalArg(61), phase);
}

}  // namespace
