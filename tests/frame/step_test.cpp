// The step's own pieces as the host sees them: indexer, cabin, bleed, canopy, positioner,
// cockpit lighting, CCIP and velocity vector, multiplayer synchronisation.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

// The host passes angles in radians, while the tests state them in degrees.
constexpr double kRadPerDeg = 1.0 / 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

TEST_F(PluginTest, AngleOfAttackIndexer) {
    struct Case {
        double aoa_deg, units;
    };
    // The cases fit three joined slopes: degrees + 8 up to 8 degrees, twice the degrees between 8
    // and 9, and degrees + 9 above. So -5 gives 3, 8.5 gives 17 and 10 gives 19. At 8 and 9 the
    // neighbouring slopes meet, at 16 and 18 units.
    const Case cases[] = {{7.0, 15.0}, {8.0, 16.0}, {8.5, 17.0}, {9.0, 18.0}, {10.0, 19.0},
                          {-5.0, 3.0}};
    for (const Case& c : cases) {
        // The speed of 100 keeps the low-speed reset of the next test out of the result.
        plugin.BodyState(100.0, 0.0, 0.0, c.aoa_deg * kRadPerDeg);
        plugin.Step();
        EXPECT_NEAR(g().aoa_units, c.units, 1e-9) << c.aoa_deg;
        EXPECT_NEAR(standin::Number("UNITS_AOA"), c.units, 1e-9) << c.aoa_deg;
    }
}

TEST_F(PluginTest, IndexerResetsOnlyWhenSlowAndTheRightMainIsUnloaded) {
    plugin.BodyState(4.0, 0.0, 0.0, 10.0 * kRadPerDeg);
    plugin.Struts(0.0, 6.0);  // right-main feedback 6: no reset
    plugin.Step();
    EXPECT_NEAR(g().aoa_units, 19.0, 1e-9);
    EXPECT_NEAR(g().aoa_deg, 10.0, 1e-9);

    // Only the right-main feedback changes, from 6 to 4, so it alone triggers the reset. The angle
    // in degrees becomes 0, and 0 + 8 gives the 8 units expected below.
    plugin.Struts(0.0, 4.0);
    plugin.Step();
    EXPECT_EQ(g().aoa_units, 8.0);
    EXPECT_EQ(g().aoa_deg, 0.0);
    EXPECT_NEAR(g().aoa_rad, 10.0 * kRadPerDeg, 1e-15);  // the radians stay the host's
}

TEST_F(PluginTest, NanAngleOfAttackTakesTheUpperBranch) {
    plugin.BodyState(100.0, 0.0, 0.0, std::nan(""));
    plugin.Step();
    // Arithmetic on NaN gives NaN, so a finite reading here would mean the input had been clamped
    // or replaced on the way.
    EXPECT_TRUE(std::isnan(g().aoa_units));
}

// Without pressurisation (engine at rest) the cabin follows the outside.
TEST_F(PluginTest, UnpressurisedCabinFollowsTheAltitude) {
    fm().set_atmosphere(3000.0, 268.0, 328.0, 0.909, 70000.0, 0, 0, 0);
    plugin.Step();
    std::vector<float> args(400, -7.0f);
    fm().set_fc3_cockpit_draw_args_v2(args.data(), static_cast<int>(args.size()));
    // The argument is the cabin altitude as a fraction of 15240 m: 3000 m gives about 0.197.
    EXPECT_FLOAT_EQ(args[313], static_cast<float>(3000.0 / 15240.0));
    EXPECT_EQ(fm().get_param(2131), 0.0);
    EXPECT_EQ(g().flags[kestrum::kFlagCabinAltitude], 0);

    // The first altitude lies below the flag's limit and this one above it, so the flag is seen
    // both clear and raised.
    fm().set_atmosphere(8000.0, 236.0, 308.0, 0.525, 35600.0, 0, 0, 0);
    plugin.Step();
    EXPECT_EQ(g().flags[kestrum::kFlagCabinAltitude], 1);  // cabin above 7467.6 m
}

TEST_F(PluginTest, BleedPressureIsZeroWithTheSwitchOffAndRaisesTheFlag) {
    plugin.Step();
    EXPECT_EQ(fm().get_param(2102), 0.0);
    EXPECT_EQ(g().flags[kestrum::kFlagBleedLow], 1);
}

// A non-master instance copies the master's inputs from the outside-model arguments.
class NonMaster : public PluginTest {
protected:
    // The role is set before the test body runs, so even the first step takes its inputs from the
    // external arguments.
    void SetUp() override { standin::SetFmMaster(false); }
    // The array reaches past 1007, so a test can tell by the remaining -7 that a synchronisation
    // argument was not written.
    std::vector<float> OutsideArgs() const {
        std::vector<float> args(1100, -7.0f);
        fm().set_draw_args_v2(args.data(), static_cast<int>(args.size()));
        return args;
    }
};

TEST_F(NonMaster, CanopyOpensAtHalfAUnitPerSecondAndStopsAt09) {
    // External argument 1004 carries the master's canopy switch.
    standin::SetExternalArg(1004, 1.0f);
    plugin.Step(1, 1.0);
    EXPECT_DOUBLE_EQ(OutsideArgs()[38], 0.5f);
    EXPECT_EQ(g().flags[kestrum::kFlagCanopyOpen], 1);
    // Ten more seconds would carry the canopy to 5.5 without a stop, so this proves the upper
    // bound.
    plugin.Step(10, 1.0);
    EXPECT_FLOAT_EQ(OutsideArgs()[38], 0.9f);
    std::vector<float> cockpit(10, 0.0f);
    fm().set_fc3_cockpit_draw_args_v2(cockpit.data(), static_cast<int>(cockpit.size()));
    EXPECT_FLOAT_EQ(cockpit[1], 0.9f);
}

TEST_F(NonMaster, CanopyClosesOnceItsSwitchIsCleared) {
    fm().cold_start();  // open at 0.9, switch set
    // The cold start set the switch on this instance, but the next step takes the master's 0
    // instead. One second then moves the canopy from 0.9 to 0.4, and another would reach -0.1,
    // which is held at 0.
    standin::SetExternalArg(1004, 0.0f);
    plugin.Step(1, 1.0);
    EXPECT_FLOAT_EQ(OutsideArgs()[38], 0.4f);
    EXPECT_EQ(g().flags[kestrum::kFlagCanopyOpen], 1);
    plugin.Step(1, 1.0);
    EXPECT_EQ(OutsideArgs()[38], 0.0f);  // stops at the lower bound
    EXPECT_EQ(g().flags[kestrum::kFlagCanopyOpen], 0);
}

TEST_F(NonMaster, PositionerExtendsButNeedsUtilityPressureToRetract) {
    standin::SetExternalArg(1005, 1.0f);
    // The positioner moves one unit per second, so half a second leaves it midway. The transit
    // flag is up only between the two ends and drops at 1.0.
    plugin.Step(1, 0.5);
    EXPECT_FLOAT_EQ(OutsideArgs()[25], 0.5f);
    EXPECT_EQ(g().flags[kestrum::kFlagPositionerTransit], 1);
    plugin.Step(1, 0.5);
    EXPECT_FLOAT_EQ(OutsideArgs()[25], 1.0f);
    EXPECT_EQ(g().flags[kestrum::kFlagPositionerTransit], 0);
    standin::SetExternalArg(1005, 0.0f);  // no hydraulic pressure: it stays out
    // These 2.5 s would be more than enough for a full retraction at the extension rate, so the
    // unchanged 1.0 is not just a slow movement.
    plugin.Step(5, 0.5);
    EXPECT_FLOAT_EQ(OutsideArgs()[25], 1.0f);
}

TEST_F(NonMaster, DoesNotWriteTheSynchronisationArgumentsButMirrorsThreeIntoTheCockpit) {
    // The three values differ, so a mix-up in the mapping shows: 1005 goes to cockpit argument 8,
    // 1006 to 6 and 1007 to 7.
    standin::SetExternalArg(1005, 1.0f);
    standin::SetExternalArg(1006, 0.75f);
    standin::SetExternalArg(1007, 0.25f);
    plugin.Step();
    const std::vector<float> outside = OutsideArgs();
    for (int i = 1000; i <= 1007; ++i) EXPECT_EQ(outside[static_cast<std::size_t>(i)], -7.0f) << i;
    std::vector<float> cockpit(20, -7.0f);
    fm().set_fc3_cockpit_draw_args_v2(cockpit.data(), static_cast<int>(cockpit.size()));
    EXPECT_EQ(cockpit[8], 1.0f);
    EXPECT_EQ(cockpit[6], 0.75f);
    EXPECT_EQ(cockpit[7], 0.25f);
    EXPECT_EQ(standin::Number("TEST_FmMaster"), 0.0);
}

TEST_F(NonMaster, InputsCopiedFromTheMasterAreWhatThisInstanceSendsOnceItIsMaster) {
    const float sent[8] = {0.25f, -0.5f, 0.75f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f};
    for (int i = 0; i < 8; ++i) standin::SetExternalArg(1000 + i, sent[i]);
    plugin.Step();
    // The step before this one copied the eight inputs as a non-master. After the change of role
    // the same values have to come out at 1000 to 1007, so a handover does not make the controls
    // jump.
    standin::SetFmMaster(true);
    plugin.Step();
    EXPECT_EQ(standin::Number("TEST_FmMaster"), 1.0);
    const std::vector<float> outside = OutsideArgs();
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(outside[static_cast<std::size_t>(1000 + i)], sent[i]) << 1000 + i;
}

// A negative frame time moves nothing that rests on its target: the closed canopy and the
// stowed positioner stay where they are.
TEST_F(PluginTest, ANegativeFrameTimeLeavesTheCanopyAndPositionerAtRest) {
    // Both rounds use the same plug-in, so the infinite time also meets whatever the finite one
    // left behind. Neither may push a position below its lower bound of 0 or turn it into NaN.
    for (double dt : {-0.5, -std::numeric_limits<double>::infinity()}) {
        fm().simulate(dt);
        std::vector<float> outside(100, -7.0f);
        fm().set_draw_args_v2(outside.data(), static_cast<int>(outside.size()));
        EXPECT_EQ(outside[38], 0.0f) << dt;
        EXPECT_EQ(outside[25], 0.0f) << dt;
        EXPECT_EQ(g().flags[kestrum::kFlagCanopyOpen], 0) << dt;
        EXPECT_EQ(g().flags[kestrum::kFlagPositionerTransit], 0) << dt;
    }
}

TEST_F(PluginTest, DrawArgumentsBeyondTheHostArrayAreNotWritten) {
    std::vector<float> args(1100, -7.0f);
    plugin.Step();
    // The length of 30 allows argument 25 but not 38 or 1000, although the real array is longer.
    // The -7 left in those two shows that the plug-in goes by the length it is given.
    fm().set_draw_args_v2(args.data(), 30);
    EXPECT_EQ(args[25], 0.0f);
    EXPECT_EQ(args[38], -7.0f);
    EXPECT_EQ(args[1000], -7.0f);
    // The same array serves again: index 1 still holds -7 from the call above, so a 0 there comes
    // from this call.
    fm().set_fc3_cockpit_draw_args_v2(args.data(), 2);
    EXPECT_EQ(args[1], 0.0f);
    EXPECT_EQ(args[306], -7.0f);
    // There is nothing to compare here; the call only has to return without touching the null
    // pointer.
    fm().set_draw_args_v2(nullptr, 0);
}

TEST_F(PluginTest, CockpitLightingIsDarkWithoutTheGeneratorAndSentInOrder) {
    // Drops earlier writes, so the order collected below belongs to this one step.
    standin::ClearLog();
    plugin.Step();
    std::vector<int> order;
    for (int i = 0; i < standin::LogSize(); ++i) {
        const standin::Write w = standin::LogAt(i);
        if (w.kind == standin::WriteKind::CockpitArg && w.index >= 408 && w.index <= 410)
            order.push_back(w.index);
    }
    // The comparison fixes the count as well as the order: each of the three is written exactly
    // once in the step.
    EXPECT_EQ(order, (std::vector<int>{410, 409, 408}));
    EXPECT_EQ(standin::CockpitArg(410), 0.0f);
    // Dark is -1 for this argument, not 0, since a setting of 0 gives 0 x 2 - 1.
    EXPECT_EQ(standin::CockpitArg(409), -1.0f);
    EXPECT_EQ(standin::CockpitArg(408), 0.0f);
}

// The three settings come from the lighting panel (22); the generator, not bus power alone,
// lights them: 410 = setting 1, 409 = setting 2 x 2 - 1, 408 = setting 3 / 2 within 0 .. 0.5.
TEST_F(PluginTest, CockpitLightingFollowsItsSettingsWithTheGeneratorOnLine) {
    struct Case {
        const char* name;
        bool generator;  // ground hot start; else cold start with battery power only
        float setting1, setting2, setting3;
        float arg410, arg409, arg408;
    };
    // In the third case 2 / 2 = 1 is cut to 0.5, and in the fourth -1 / 2 = -0.5 is raised to 0.
    // The last case repeats the settings of the first, so only the power source can explain its
    // dark result.
    const Case cases[] = {
        {"generator, mid settings", true, 0.25f, 0.75f, 0.5f, 0.25f, 0.5f, 0.25f},
        {"generator, full and off", true, 1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 0.5f},
        {"generator, 408 above its top", true, 0.5f, 1.0f, 2.0f, 0.5f, 1.0f, 0.5f},
        {"generator, 408 below its bottom", true, 0.0f, 0.5f, -1.0f, 0.0f, 0.0f, 0.0f},
        {"batteries only", false, 0.25f, 0.75f, 0.5f, 0.0f, -1.0f, 0.0f},
    };
    plugin.SeaLevelAtmosphere();
    fm().set_internal_fuel(1000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State carries over from one case to the next, so each begins with its own start. The
        // last one needs the cold start to lose the generator that the earlier cases had on line.
        if (c.generator) {
            fm().hot_start();
        } else {
            fm().cold_start();
            fm().set_command(3020, kt::Plugin::Panel(21, 1.0f));  // battery 1 on
        }
        fm().set_command(3034, kt::Plugin::Panel(22, c.setting1));
        fm().set_command(3035, kt::Plugin::Panel(22, c.setting2));
        fm().set_command(3036, kt::Plugin::Panel(22, c.setting3));
        plugin.Step();
        // These two check the premise of the case. If the power is not as intended, the lighting
        // results mean nothing, and a failed ASSERT ends the whole test, not just this round.
        ASSERT_EQ(g().dc_voltage_b, c.generator ? 28.0 : 0.0);
        ASSERT_GT(g().dc_voltage_a, 21.0);  // the bus is powered either way
        EXPECT_EQ(standin::CockpitArg(410), c.arg410);
        EXPECT_EQ(standin::CockpitArg(409), c.arg409);
        EXPECT_EQ(standin::CockpitArg(408), c.arg408);
    }
}

TEST_F(PluginTest, CcipAndVelocityVectorAngles) {
    fm().set_atmosphere(600.0, 288.0, 340.0, 1.2, 95000.0, 0, 0, 0);
    fm().set_surface(100.0, 0.0, 0, 0, 1, 0);
    const double vx = 150.0, vy = -10.0, vz = 20.0, heading = 0.3, pitch = -0.1;
    fm().set_current_state(0, 0, 0, vx, vy, vz, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    fm().set_current_state_body_axis(0, 0, 0, 140.0, -12.0, 5.0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     heading, pitch, 0.0, 0.05, 0.0);
    plugin.Step();
    const double gravity = 9.80665, h = 500.0;
    // Time to fall h with initial vertical speed vy and no drag, the positive root of h = g t^2 /
    // 2 - vy t. With vy = -10 and h = 600 - 100 = 500 it is about 9.13 s.
    const double t = (std::sqrt(vy * vy + 2.0 * gravity * h) + vy) / gravity;
    // The world velocity projected on the heading, about 137.4 m/s here. The impact point then
    // lies some 1254 m ahead, about 0.379 rad below the horizon, and taking off the pitch of -0.1
    // leaves an expected CCIP_V of about -0.279.
    const double v = std::sin(2.0 * kPi - heading) * vz + std::cos(2.0 * kPi - heading) * vx;
    EXPECT_NEAR(standin::Number("CCIP_V"), -(kPi / 2.0 - std::atan(t * v / h)) - pitch, 1e-12);
    const double s = std::sqrt(140.0 * 140.0 + 144.0 + 25.0);
    EXPECT_NEAR(standin::Number("VelVecVert"), -std::atan2(12.0, 140.0), 1e-12);
    EXPECT_NEAR(standin::Number("VelVecHorz"), std::asin(5.0 / s), 1e-12);

    // The total speed is about 0.07 m/s. Without the cut-off, the arcsine of 0.05 / 0.07 would
    // show a sideways angle of about 45 degrees for an aircraft that hardly moves.
    plugin.BodyState(0.05, 0.0, 0.05);  // below 0.1 m/s there is no sideways angle
    plugin.Step();
    EXPECT_EQ(standin::Number("VelVecHorz"), 0.0);
}

TEST_F(PluginTest, SceneBrightnessAndRolesArePublishedEveryStep) {
    standin::SetSceneLuminance(0.625f);
    // Only the network role is cleared, while the flight-model role stays set, so the two
    // published numbers cannot come from the same source.
    standin::SetNetMaster(false);
    plugin.Step();
    EXPECT_EQ(standin::Number("SunValue"), 0.625);
    EXPECT_EQ(standin::Number("TEST_FmMaster"), 1.0);
    EXPECT_EQ(standin::Number("TEST_netMaster"), 0.0);
}

}  // namespace
