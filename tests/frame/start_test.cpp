// The three start exports as the host calls them, before the first step.
#include <vector>

#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

// Indices 0 to 1007 are covered, so the synchronisation arguments 1000 to 1007 fit in the array
// too.
constexpr int kOutsideArgs = 1008;

class StartTest : public PluginTest {
protected:
    // Each call has the plug-in fill a fresh array, so the value is the current one. An argument
    // the plug-in does not write comes back as -7, which cannot be mistaken for a closed canopy at
    // 0. The index must lie within 0 to 1007, as it is not checked.
    float OutsideArg(int index) {
        std::vector<float> args(kOutsideArgs, -7.0f);
        fm().set_draw_args_v2(args.data(), kOutsideArgs);
        return args[static_cast<std::size_t>(index)];
    }
};

TEST_F(StartTest, EveryStartPublishesTheSceneBrightness) {
    void (*const kStarts[])() = {fm().hot_start_in_air, fm().hot_start, fm().cold_start};
    float luminance = 0.25f;
    // Counts up with the loop, so each start must publish exactly once: 1, 2, then 3 writes in
    // total.
    int writes = 0;
    for (auto start : kStarts) {
        standin::SetSceneLuminance(luminance);
        start();
        EXPECT_EQ(standin::NumberWrites("SunValue"), ++writes);
        EXPECT_EQ(standin::Number("SunValue"), static_cast<double>(luminance));
        // The steps 0.25, 0.5 and 0.75 are exact in binary, so the comparison after widening to
        // double can be exact. A new value each round also shows up a start that left the old one
        // standing.
        luminance += 0.25f;
    }
}

TEST_F(StartTest, HotStartsPublishTheBusVoltagesTheColdStartDoesNot) {
    // The cold start runs first, before a hot start has published anything. Counting writes, not
    // reading values, also catches a published 0.
    fm().cold_start();
    EXPECT_EQ(standin::NumberWrites("ESS_SERV_BUS"), 0);
    EXPECT_EQ(standin::NumberWrites("GEN_BUS"), 0);
    for (auto start : {fm().hot_start, fm().hot_start_in_air}) {
        // Without this, the 28.0 of the first hot start could satisfy the checks on the second.
        standin::Reset();
        start();
        EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 28.0);
        EXPECT_EQ(standin::Number("GEN_BUS"), 28.0);
    }
}

TEST_F(StartTest, ColdStartOpensTheCanopyAtOnceAndKeepsItOpen) {
    EXPECT_EQ(OutsideArg(38), 0.0f);
    fm().cold_start();
    EXPECT_EQ(OutsideArg(38), 0.9f);  // no travel
    plugin.SeaLevelAtmosphere();
    // At half a unit per second the full travel of 0.9 takes 1.8 s, so a canopy that began to
    // close would be shut well before this check.
    plugin.Step(500);  // 3 s
    EXPECT_EQ(OutsideArg(38), 0.9f);
    EXPECT_EQ(g().flags[kestrum::kFlagCanopyOpen], 1);
}

TEST_F(StartTest, HotStartsCloseTheCanopyAtOnce) {
    for (auto start : {fm().hot_start, fm().hot_start_in_air}) {
        // Reopens the canopy to 0.9 in each round, so that the 0 expected next is a real change.
        fm().cold_start();
        start();
        EXPECT_EQ(OutsideArg(38), 0.0f);
        plugin.Step();
        EXPECT_EQ(g().flags[kestrum::kFlagCanopyOpen], 0);
    }
}

// What the steps after each start keep: the aircraft on the ground or in the air, fuelled,
// in the standard atmosphere.
class StartThenRun : public StartTest {
protected:
    // Call it before the start export, so that the start finds its surroundings in place. On the
    // ground the aircraft stands still with loaded struts; in the air it flies at 150 m/s with
    // unloaded ones. The weight-on-wheels byte is written straight into the exported record and
    // has to agree with the struts.
    void Place(bool on_ground) {
        plugin.SeaLevelAtmosphere();
        fm().set_internal_fuel(1000.0);
        plugin.BodyState(on_ground ? 0.0 : 150.0, 0.0, 0.0);
        plugin.Struts(on_ground ? 0.1 : 0.0, on_ground ? 0.1 : 0.0);
        g().weight_on_wheels = on_ground ? 1 : 0;
    }
};

TEST_F(StartThenRun, GroundHotStartKeepsTheEngineAtIdleWithPressureAndPower) {
    Place(true);
    fm().hot_start();
    plugin.Step(1000);  // 6 s
    // Idle at sea level, 15 deg C: 52.5 + 40 / 80 x 7.5 %.
    EXPECT_NEAR(g().engine_speed, 56.25, 0.05);
    EXPECT_EQ(g().hyd_pressure_1, 3000.0);
    EXPECT_EQ(g().hyd_pressure_2, 3000.0);
    EXPECT_EQ(g().hyd_pressure_3, 3000.0);
    EXPECT_EQ(g().dc_voltage_a, 28.0);
    EXPECT_EQ(g().dc_voltage_b, 28.0);
    EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 28.0);
    // Flags 6, 7, 8 and 12 are the ones the cold start test expects at 1, so they tell a running
    // aircraft from a dead one.
    for (int flag : {6, 7, 8, 12, 16}) EXPECT_EQ(g().flags[flag], 0) << "flag " << flag;
}

TEST_F(StartThenRun, InAirStartFliesOnWithTheEngineRunning) {
    Place(false);
    fm().hot_start_in_air();
    plugin.Step(1000);
    EXPECT_GT(g().engine_speed, 88.0);  // spooling toward the 90 % throttle
    EXPECT_GT(fm().get_param(101), 0.92);  // N1 above 92 %
    EXPECT_EQ(g().hyd_pressure_1, 3000.0);
    EXPECT_EQ(g().hyd_pressure_2, 3000.0);
    EXPECT_EQ(g().dc_voltage_a, 28.0);
    for (int flag : {6, 7, 8, 12, 16}) EXPECT_EQ(g().flags[flag], 0) << "flag " << flag;
}

TEST_F(StartThenRun, ColdStartLeavesEverythingOff) {
    Place(true);
    fm().cold_start();
    plugin.Step(1000);
    EXPECT_EQ(g().engine_speed, 0.0);
    EXPECT_EQ(g().hyd_pressure_1, 0.0);
    EXPECT_EQ(g().hyd_pressure_2, 0.0);
    EXPECT_EQ(g().hyd_pressure_3, 2800.0);  // the brake accumulator holds without brake use
    EXPECT_EQ(g().dc_voltage_a, 0.0);
    EXPECT_EQ(standin::CockpitArg(304), -2.625f);
    EXPECT_EQ(OutsideArg(38), 0.9f);
    for (int flag : {6, 7, 8, 11, 12}) EXPECT_EQ(g().flags[flag], 1) << "flag " << flag;
    // An engine that rests after a cold start does not by itself raise this flag.
    EXPECT_EQ(g().flags[kestrum::kFlagTurbineOut], 0);
}

}  // namespace
