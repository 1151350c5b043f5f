// A whole start from cold and dark, through pilot commands and steps only, as a pilot
// would fly it: batteries and generator on, engine switch on, starter button, start
// position at 87 %, throttle out of the cutoff once the engine motors, and the hydraulic
// reset once it runs.
#include <functional>

#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kt::Plugin;
using kt::PluginTest;

constexpr double kDt = 0.006;

class ColdStartScenario : public PluginTest {
protected:
    ColdStartScenario() {
        plugin.SeaLevelAtmosphere();
        fm().set_internal_fuel(1000.0);
        plugin.BodyState(0.0, 0.0, 0.0);
        plugin.Struts(0.1, 0.1);
        g().weight_on_wheels = 1;
        fm().cold_start();
    }
    // Steps until the condition holds; returns the steps taken (limit + 1 if it never does).
    int StepUntil(const std::function<bool()>& done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            plugin.Step(1, kDt);
            if (done()) return i;
        }
        return limit + 1;
    }
    double Starter() const { return standin::Number("GTS_RPM"); }
    bool Flag(int n) const { return g().flags[n] != 0; }
    // The lamps of the flags followed here, by their cockpit draw arguments.
    static bool Lamp(int arg) { return standin::CockpitArg(arg) == 1.0f; }
    static constexpr int kHydraulicLowLamp = 149;  // flag 6
    static constexpr int kGeneratorLamp = 154;     // flag 7
    static constexpr int kHydraulicLamp = 74;      // flag 12
    static constexpr int kStarterReadyLamp = 98;   // flag 42
};

TEST_F(ColdStartScenario, BatteriesStarterAndThrottleBringTheEngineAndSystemsUp) {
    plugin.Step();
    EXPECT_EQ(g().dc_voltage_a, 0.0);
    EXPECT_TRUE(Flag(7));   // generator off line
    EXPECT_TRUE(Flag(12));  // hydraulic pressure low
    EXPECT_TRUE(Flag(6));
    EXPECT_FALSE(Lamp(kGeneratorLamp));  // no power for the lamps either
    EXPECT_FALSE(Lamp(kHydraulicLamp));

    // The starter button does nothing without bus power.
    fm().set_command(3019, 0.5f);  // engine switch on
    fm().set_command(3023, 1.0f);
    plugin.Step(100);
    EXPECT_EQ(Starter(), 0.0);

    // Batteries and generator switch (panel 21 clicks).
    fm().set_command(3020, Plugin::Panel(21, 1.0f));
    fm().set_command(3021, Plugin::Panel(21, 1.0f));
    fm().set_command(3022, Plugin::Panel(21, 0.5f));
    plugin.Step();
    EXPECT_GT(g().dc_voltage_a, 24.0);  // mean of both batteries
    EXPECT_LT(g().dc_voltage_a, 24.5);
    EXPECT_TRUE(Flag(7));  // battery power only
    EXPECT_TRUE(Lamp(kGeneratorLamp));
    EXPECT_TRUE(Lamp(kHydraulicLamp));
    EXPECT_TRUE(Lamp(kHydraulicLowLamp));
    EXPECT_EQ(standin::Number("WarningOn"), 1.0);

    // Starter button: the starter climbs to 87 %.
    fm().set_command(3023, 1.0f);
    const int to_ready = StepUntil([&] { return Starter() >= 87.0; }, 4000);
    EXPECT_NEAR(to_ready, 2637, 2);
    EXPECT_TRUE(Flag(42));
    EXPECT_TRUE(Lamp(kStarterReadyLamp));
    EXPECT_EQ(g().engine_speed, 0.0);  // the starter alone at 87 % does not engage
    plugin.Step(100);
    EXPECT_EQ(Starter(), 87.0);

    // Start position: the starter runs up to 100 % and the engine motors.
    fm().set_command(3019, 1.0f);
    const int to_motoring = StepUntil([&] { return g().engine_speed >= 15.0; }, 10000);
    ASSERT_LE(to_motoring, 10000);
    EXPECT_GT(Starter(), 90.0);
    EXPECT_TRUE(Flag(7));  // far below the generator's 45 %

    // Throttle out of the cutoff: light-off, then the engine accelerates past 45 % and runs.
    fm().set_command(3024, 1.0f);
    bool generator_seen_before_bus = false;
    const int to_generator = StepUntil(
        [&] {
            if (Flag(7)) return false;
            // The generator came on line in this step; the bus follows one step later.
            generator_seen_before_bus = g().dc_voltage_b == 28.0 && g().dc_voltage_a < 28.0;
            return true;
        },
        20000);
    ASSERT_LE(to_generator, 20000);
    EXPECT_TRUE(generator_seen_before_bus);
    // On line in the very step the engine record reaches 45 %: the engine speed of G_Params
    // still holds the speed from before this step's engine update.
    EXPECT_GE(fm().get_param(100), 0.45);
    EXPECT_LT(g().engine_speed, 45.0);
    plugin.Step();
    EXPECT_EQ(g().dc_voltage_a, 28.0);
    EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 28.0);
    EXPECT_FALSE(Lamp(kGeneratorLamp));

    // Running at idle with the starter out; pump pressure up.
    plugin.Step(3000);
    EXPECT_NEAR(g().engine_speed, 56.25, 0.05);
    EXPECT_EQ(Starter(), 0.0);
    EXPECT_EQ(g().hyd_pressure_1, 3000.0);
    EXPECT_EQ(g().hyd_pressure_3, 3000.0);
    // Pressure 2 is held down by the low-engine-speed latch of the dead engine.
    EXPECT_EQ(g().hyd_pressure_2, 0.0);
    EXPECT_TRUE(Flag(12));
    EXPECT_FALSE(Flag(6));  // pressure 1 is up
    EXPECT_TRUE(Lamp(kHydraulicLamp));
    EXPECT_FALSE(Lamp(kHydraulicLowLamp));

    // The hydraulic reset with the engine running releases pressure 2.
    fm().set_command(3025, 1.0f);
    plugin.Step(200);
    EXPECT_EQ(g().hyd_pressure_2, 3000.0);
    EXPECT_FALSE(Flag(12));
    EXPECT_FALSE(Lamp(kHydraulicLamp));
    EXPECT_FALSE(Flag(7));
    EXPECT_FALSE(Flag(16));  // the turbine never left its bay
    EXPECT_EQ(standin::CockpitArg(310), 0.75f);
    EXPECT_EQ(standin::CockpitArg(309), 0.75f);
    EXPECT_EQ(standin::CockpitArg(304), 0.875f);
}

}  // namespace
