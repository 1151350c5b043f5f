// The systems as the step runs them, through the exports and the stand-in host.
#include <string>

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
    EXPECT_EQ(g().flags[kestrum::kFlagGeneratorOff], 1);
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
    EXPECT_EQ(g().flags[kestrum::kFlagTurbineOut], 1);
    EXPECT_EQ(standin::ExternalArg(60), 1.0f);
    // Pressure 1 has fallen to the windmilling pump; the turbine holds pressure 2 up.
    EXPECT_NEAR(g().hyd_pressure_1, g().engine_speed / 55.0 * 3000.0, 1e-6);
    EXPECT_GE(g().hyd_pressure_2, 3000.0);
    EXPECT_EQ(g().flags[kestrum::kFlagHydraulicsCaution], 1);
    EXPECT_EQ(g().flags[kestrum::kFlagHydraulicsWarning], 0);
    // The turbine turns: its animation phase moves every step.
    const float phase = standin::ExternalArg(61);
    plugin.Step();
    EXPECT_NE(standin::ExternalArg(61), phase);
}

// Items 10 to 15 of the step, by what each sends to the host: hydraulics, turbine phase,
// electrics, cockpit lighting, exterior lights, warning lights, gear.
TEST_F(PluginTest, SystemsRunInTheirOrderWithinTheStep) {
    struct Marker {
        standin::WriteKind kind;
        int index;            // argument index; unused for a parameter
        const char* name;     // parameter name, or nullptr
    };
    using K = standin::WriteKind;
    const Marker markers[] = {
        {K::ExternalArg, 60, nullptr},       // hydraulics: turbine deployment
        {K::CockpitArg, 310, nullptr},       // hydraulics: gauges
        {K::CockpitArg, 311, nullptr},
        {K::ExternalArg, 61, nullptr},       // turbine phase
        {K::Parameter, 0, "ESS_SERV_BUS"},   // electrics
        {K::Parameter, 0, "GEN_BUS"},
        {K::CockpitArg, 304, nullptr},
        {K::CockpitArg, 410, nullptr},       // cockpit lighting
        {K::CockpitArg, 408, nullptr},
        {K::ExternalArg, 189, nullptr},      // exterior lights
        {K::ExternalArg, 195, nullptr},
        {K::Parameter, 0, "WarningOn"},      // warning lights
        {K::CockpitArg, 124, nullptr},       // gear: brake commands
    };
    plugin.SeaLevelAtmosphere();
    fm().set_internal_fuel(1000.0);
    fm().hot_start();
    standin::ClearLog();
    plugin.Step();
    int last = -1;
    for (const Marker& m : markers) {
        SCOPED_TRACE(m.name ? m.name : std::to_string(m.index));
        int found = -1, count = 0;
        for (int i = 0; i < standin::LogSize(); ++i) {
            const standin::Write w = standin::LogAt(i);
            if (w.kind != m.kind) continue;
            const bool match = m.name ? std::string(standin::ParameterName(w.index)) == m.name
                                      : w.index == m.index;
            if (!match) continue;
            if (found < 0) found = i;
            ++count;
        }
        EXPECT_EQ(count, 1);
        EXPECT_GT(found, last);
        last = found;
    }
}

// The exterior lights run before the gear update, on the nose leg position of G_Params: after
// a ground start, which puts the legs down in the gear record only, argument 189 stays dark
// for one step, until the gear update has published the leg.
TEST_F(PluginTest, Argument189TakesTheNoseLegAsTheGearLastPublishedIt) {
    plugin.SeaLevelAtmosphere();
    fm().set_internal_fuel(1000.0);
    fm().hot_start();
    fm().set_command(3032, kt::Plugin::Panel(22, 1.0f));  // setting of argument 189
    plugin.Step();
    EXPECT_EQ(standin::ExternalArg(189), 0.0f);
    EXPECT_EQ(g().nose_leg, 1.0);
    plugin.Step();
    EXPECT_EQ(standin::ExternalArg(189), 1.0f);
}

// Pressure 3 drains with the brake commands of the gear record, not with the effective
// brakes, which are 0 once pressure 3 is at 1300 or below.
TEST_F(PluginTest, BrakeCommandsDrainPressure3EvenWithoutBrakingPressure) {
    plugin.SeaLevelAtmosphere();
    fm().cold_start();  // pressure 3 at 2800, the engine and pump at rest
    fm().set_command(74, 1.0f);  // both brakes fully on
    plugin.Step(1500);  // 9 s at 200 per second: 1000 left
    EXPECT_NEAR(g().hyd_pressure_3, 1000.0, 1e-6);
    EXPECT_EQ(fm().get_param(2011), 0.0);  // no braking pressure left
    EXPECT_EQ(fm().get_param(2021), 0.0);
    EXPECT_EQ(standin::CockpitArg(124), 1.0f);  // the commands stand
    EXPECT_EQ(standin::CockpitArg(125), 1.0f);
}

}  // namespace
