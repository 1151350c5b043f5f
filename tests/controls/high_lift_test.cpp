// Unit tests of the speed brake and of the flaps and slats on their own records.
#include <gtest/gtest.h>

#include "controls/high_lift.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"

namespace {

using kestrum::Global_Params;

// Drives the speed brake record alone, with the hydraulic gate and the airspeed given as plain
// arguments. The brake runs at 25 degrees per second to a full 60 degrees, and its state carries
// over from one Run to the next, so each test reads as a sequence.
class SpeedBrake : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so this must stay first for the host
    // to be reset before the records are built; surfaces must likewise come before sb, which is
    // built on it.
    bool reset_ = (standin::Reset(), true);
    kestrum::ControlSurfaces surfaces;
    kestrum::SpeedBrake sb{surfaces};
    Global_Params g{};
    bool utility = true;
    double eas_kt = 250.0;

    // dt 0.05 moves the brake by exactly 1.25 degrees per update.
    void Run(double seconds, double dt = 0.05) {
        // Adding 0.5 rounds to the nearest count. A quotient such as 2.35 / 0.05 may fall just
        // under 47, and plain truncation would then lose an update.
        const int n = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < n; ++i) kestrum::UpdateSpeedBrake(sb, g, dt, utility, eas_kt);
    }
    double Degrees() const { return surfaces.speed_brake_norm * 60.0; }
};

TEST_F(SpeedBrake, ReachesFullExtensionIn2Point4Seconds) {
    sb.switch_position = 1.0;
    // 47 updates of 1.25 degrees give 58.75, one update short of the stop: out, but not yet full.
    Run(2.35);
    EXPECT_DOUBLE_EQ(Degrees(), 58.75);
    EXPECT_EQ(g.flags[kestrum::kFlagSpeedBrakeOut], 1);
    EXPECT_EQ(g.flags[kestrum::kFlagSpeedBrakeFull], 0);
    Run(0.05);
    EXPECT_EQ(surfaces.speed_brake_norm, 1.0);
    EXPECT_EQ(g.flags[kestrum::kFlagSpeedBrakeFull], 1);
    EXPECT_EQ(standin::ExternalArg(500), 1.0f);
    sb.switch_position = -1.0;
    Run(2.4);
    EXPECT_EQ(surfaces.speed_brake_norm, 0.0);
    EXPECT_EQ(g.flags[kestrum::kFlagSpeedBrakeOut], 0);
    EXPECT_EQ(g.flags[kestrum::kFlagSpeedBrakeFull], 0);
    EXPECT_EQ(standin::ExternalArg(500), 0.0f);
}

// Between 340 and 380 kt the brake keeps the state it had, so 350 leaves it out on the way up and
// 379 leaves it in on the way down. The order of the legs therefore matters, and each lasts 3 s so
// that the 2.4 s travel is finished.
TEST_F(SpeedBrake, BlowBackCycleWithTheSwitchHeldOut) {
    sb.switch_position = 1.0;
    struct Leg {
        double eas_kt;
        double degrees_after;
    };
    const Leg legs[] = {
        {340.0, 60.0},   // extends at 340 exactly
        {350.0, 60.0},   // stays out while accelerating
        {379.9, 60.0},
        {380.0, 0.0},    // blown back
        {379.0, 0.0},    // slowing: stays in above 340
        {340.1, 0.0},
        {340.0, 60.0},   // and extends again
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.eas_kt);
        eas_kt = leg.eas_kt;
        Run(3.0);
        EXPECT_EQ(Degrees(), leg.degrees_after);
    }
}

TEST_F(SpeedBrake, HoldStopsTheBrakeWhereItIs) {
    sb.switch_position = 1.0;
    Run(1.0);
    ASSERT_DOUBLE_EQ(Degrees(), 25.0);
    sb.switch_position = 0.0;
    Run(1.0);
    EXPECT_DOUBLE_EQ(Degrees(), 25.0);
    sb.switch_position = -1.0;
    Run(0.4);
    EXPECT_DOUBLE_EQ(Degrees(), 15.0);
}

// Losing utility hydraulics blocks new selections, not the travel under way: the brake goes from
// 10 degrees to 60, then ignores the retract selection. Blow-back at 380 kt still works without
// the supply.
TEST_F(SpeedBrake, WithoutUtilityHydraulicsItFinishesItsLastTargetAndOnlyBlowsBack) {
    sb.switch_position = 1.0;
    Run(0.4);
    utility = false;
    Run(3.0);
    EXPECT_EQ(Degrees(), 60.0);  // still ran out to the target it had
    sb.switch_position = -1.0;
    Run(3.0);
    EXPECT_EQ(Degrees(), 60.0);
    eas_kt = 380.0;
    Run(3.0);
    EXPECT_EQ(Degrees(), 0.0);
}

// A switch at 1 updates the held target even when the airspeed stops the brake from taking it. The
// 340 kt limit does not apply to 0.5, so the brake then comes out at 350 kt.
TEST_F(SpeedBrake, OtherSwitchValuesKeepTheHeldTargetAndTakeIt) {
    eas_kt = 350.0;
    sb.switch_position = 1.0;
    Run(3.0);
    EXPECT_EQ(Degrees(), 0.0);  // held target 60, not taken above 340 kt
    EXPECT_EQ(sb.held_target, 60.0);
    sb.switch_position = 0.5;  // neither 1, 0 nor -1, and below 1: the held target is taken
    Run(3.0);
    EXPECT_EQ(Degrees(), 60.0);
    EXPECT_EQ(sb.held_target, 60.0);
    sb.switch_position = -0.5;  // on the retract side, yet not -1: still the held target
    Run(3.0);
    EXPECT_EQ(Degrees(), 60.0);
    EXPECT_EQ(sb.held_target, 60.0);
}

class Flaps : public ::testing::Test {
protected:
    bool reset_ = (standin::Reset(), true);
    kestrum::ControlSurfaces surfaces;
    kestrum::Flaps f{surfaces};
    Global_Params g{};
    bool utility = true;
    bool emergency = false;

    void Run(double seconds, double dt = 0.01) {
        const int n = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < n; ++i) kestrum::UpdateFlaps(f, g, dt, utility, emergency);
    }
};

// The flap target is the lever times 50 degrees, here 25, reached after about 2.8 s. The slats go
// to their full 25 degrees in about 2.1 s, so both have arrived after the 4 s in all.
TEST_F(Flaps, HalfLeverGivesHalfFlapsAndFullSlats) {
    f.lever = 0.5f;
    Run(1.0);
    EXPECT_NEAR(surfaces.flap_norm, 9.0 / 50.0, 1e-12);  // 9 degrees per second
    EXPECT_NEAR(surfaces.slat_norm, 12.0 / 25.0, 1e-12); // 12 degrees per second
    Run(3.0);
    EXPECT_EQ(f.flap_target, 25.0);
    EXPECT_EQ(surfaces.flap_norm, 0.5);
    EXPECT_EQ(surfaces.flap_norm_copy, 0.5);
    EXPECT_EQ(g.flags[kestrum::kFlagHalfFlaps], 1);
    EXPECT_EQ(g.flags[kestrum::kFlagFullFlaps], 0);
    EXPECT_EQ(surfaces.slat_norm, 1.0);
    EXPECT_EQ(standin::ExternalArg(9), 0.5f);
    EXPECT_EQ(standin::ExternalArg(10), 0.5f);
    EXPECT_EQ(standin::ExternalArg(13), 1.0f);
    EXPECT_EQ(standin::ExternalArg(14), 1.0f);
}

TEST_F(Flaps, AnyLeverOffTheUpStopDeploysTheSlatsFully) {
    for (float lever : {0.001f, 0.2f, 1.0f}) {
        SCOPED_TRACE(lever);
        f.lever = lever;
        Run(3.0);
        EXPECT_EQ(f.slat_target, 25.0);
        EXPECT_EQ(surfaces.slat_norm, 1.0);
        f.lever = 0.0f;
        Run(3.0);
        EXPECT_EQ(surfaces.slat_norm, 0.0);
    }
}

TEST_F(Flaps, ALeverBelowTheUpStopLeavesTheSlatsAndFlapsIn) {
    f.lever = -0.5f;  // a raw command value, stored unclamped
    Run(3.0);
    EXPECT_EQ(f.slat_target, 0.0);
    EXPECT_EQ(surfaces.slat_norm, 0.0);
    // The target itself is not clamped, -0.5 x 50 = -25; only the actuator's bound keeps the flaps
    // from going negative.
    EXPECT_EQ(f.flap_target, -25.0);
    EXPECT_EQ(surfaces.flap_norm, 0.0);  // held at the actuator's lower bound
}

struct GateCase {
    float mode;
    bool utility, emergency;
    double flaps_norm, slats_norm;  // after a long run with the lever at 0.5
};

// Normal mode needs utility hydraulics. Emergency mode runs the flaps on either supply and always
// to full, while the slats follow utility hydraulics in both modes.
TEST_F(Flaps, GatingByEachHydraulicSupply) {
    const GateCase cases[] = {
        {1.0f, true, false, 0.5, 1.0},
        {1.0f, false, true, 0.0, 0.0},  // normal mode does not use the emergency supply
        {0.0f, false, true, 1.0, 0.0},  // emergency: full flaps, slats stay
        {0.0f, true, false, 1.0, 1.0},
        {0.0f, true, true, 1.0, 1.0},
        {0.0f, false, false, 0.0, 0.0},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " utility " << c.utility
                                        << " emergency " << c.emergency);
        // Each case starts from retracted surfaces and a new flap record, so deflection left by
        // the previous case cannot satisfy it. The surfaces are reset in place, so f still refers
        // to the same object.
        surfaces = kestrum::ControlSurfaces{};
        f = kestrum::Flaps{surfaces};
        f.lever = 0.5f;
        f.mode = c.mode;
        utility = c.utility;
        emergency = c.emergency;
        Run(10.0);
        EXPECT_EQ(surfaces.flap_norm, c.flaps_norm);
        EXPECT_EQ(surfaces.flap_norm_copy, c.flaps_norm);
        EXPECT_EQ(surfaces.slat_norm, c.slats_norm);
        EXPECT_EQ(g.flags[kestrum::kFlagFullFlaps], c.flaps_norm == 1.0 ? 1 : 0);
    }
}

TEST_F(Flaps, ModeOtherThanNormalOrEmergencyKeepsTheFlapTarget) {
    f.lever = 0.4f;
    // One update in normal mode stores the target of 20 degrees. After that, mode 0.5 neither
    // recalculates it from the new lever position nor stops the travel towards it. The tolerance
    // allows for 0.4f not being exactly 0.4.
    Run(0.01);
    f.mode = 0.5f;
    f.lever = 1.0f;
    Run(10.0);
    EXPECT_NEAR(surfaces.flap_norm, 0.4, 1e-6);  // 0.4f x 50 degrees
}

TEST_F(Flaps, ArgumentEightFallsToZeroAtHalfFlapsAndStaysThere) {
    f.lever = 1.0f;
    Run(0.01);
    // The argument is 1 - 2 x norm, held at 0 from half flaps on: 0.0018 gives 0.9964 and 0.18
    // gives 0.64.
    EXPECT_FLOAT_EQ(standin::ExternalArg(8), 0.9964f);  // 0.09 of 50 degrees out
    Run(0.99);
    EXPECT_FLOAT_EQ(standin::ExternalArg(8), 0.64f);    // 9 degrees: norm 0.18
    float last = standin::ExternalArg(8);
    // Five more seconds bring the total to 6 s, past the 5.6 s of full travel, so the check covers
    // the whole range beyond half.
    for (int i = 0; i < 500; ++i) {
        Run(0.01);
        const float arg8 = standin::ExternalArg(8);
        ASSERT_LE(arg8, last);
        if (surfaces.flap_norm >= 0.5) {
            ASSERT_EQ(arg8, 0.0f) << surfaces.flap_norm;
        }
        last = arg8;
    }
    EXPECT_EQ(surfaces.flap_norm, 1.0);
    EXPECT_EQ(standin::ExternalArg(8), 0.0f);
    EXPECT_EQ(g.flags[kestrum::kFlagFullFlaps], 1);
    EXPECT_EQ(g.flags[kestrum::kFlagHalfFlaps], 0);
}

TEST_F(Flaps, HalfFlapFlagBand) {
    for (double norm : {0.39, 0.4, 0.6, 0.61}) {
        SCOPED_TRACE(norm);
        // The position is placed directly and must be read unmoved. A single update towards the
        // lever's zero target would take off 0.09 degrees, turning 0.4 into 0.3982 and leaving the
        // band, whose two ends are included.
        f.flap_actuator.current = norm * 50.0;
        f.flap_actuator.active = 0;
        Run(0.01);
        EXPECT_EQ(g.flags[kestrum::kFlagHalfFlaps], (norm >= 0.4 && norm <= 0.6) ? 1 : 0);
    }
}

}  // namespace
