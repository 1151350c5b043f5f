// Unit tests of the gear update on its own record: leg motion, steering, launch bar,
// brakes, wheels warning and the gear flags.
#include <cmath>

#include <gtest/gtest.h>

#include "controls/landing_gear.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"

namespace {

using kestrum::Global_Params;
using kestrum::LandingGear;

class Gear : public ::testing::Test {
protected:
    // Members initialise in declaration order, so this must stay above gear. The comma expression
    // lets the host reset run as a member initialiser.
    bool reset_ = (standin::Reset(), true);  // a clean host before the record binds to it
    LandingGear gear;
    Global_Params g{};

    // Hydraulic pressure 1 decides normal leg motion and, as in the step, the
    // utility-hydraulics flag; pressure 3 decides braking.
    void Pressures(double p1, double p3) {
        g.hyd_pressure_1 = p1;
        g.hyd_pressure_3 = p3;
    }
    void Struts(double c) {
        gear.nose.strut_compression = gear.left.strut_compression =
            gear.right.strut_compression = c;
    }
    // The last argument is the utility-hydraulics flag, worked out here from pressure 1. The
    // comparison is strict, so a pressure of exactly 1500 leaves it false.
    void Update(int n = 1, double dt = 0.006) {
        for (int i = 0; i < n; ++i)
            kestrum::UpdateLandingGear(gear, g, dt, g.hyd_pressure_1 > 1500.0);
    }
    // Writes the legs but not common_position. Under normal hydraulic motion the next update would
    // pull the legs back to the common position, so use this without pressure 1.
    void Legs(double nose, double left, double right) {
        gear.nose.position = nose;
        gear.left.position = left;
        gear.right.position = right;
    }
    bool Flag(int i) const { return g.flags[i] != 0; }
};

// The leg gains 0.006 / 10 = 0.0006 per update, and 1 / 0.0006 = 1666.7, so update 1667 lands on
// the end. The 5000 limit only stops the loop if a leg never arrives.
TEST_F(Gear, NormalTravelTakes1667UpdatesInLockstepWhateverDt) {
    Pressures(3000.0, 0.0);
    gear.gear_handle = 1.0;
    int updates = 0;
    while (gear.nose.position < 1.0 && updates < 5000) {
        // Per-update increments: wildly varying dt changes nothing.
        Update(1, updates % 2 ? 0.001 : 0.5);
        ++updates;
        // Exact equality is right here, because in normal motion all three legs take the same
        // common value and are not summed separately.
        ASSERT_EQ(gear.left.position, gear.nose.position);
        ASSERT_EQ(gear.right.position, gear.nose.position);
        ASSERT_EQ(g.nose_leg, gear.nose.position);
        ASSERT_EQ(g.left_leg, gear.left.position);
        ASSERT_EQ(g.right_leg, gear.right.position);
        // The update that lands the leg on 1 already swaps the transit flags for the down flags,
        // so the transit check must leave that update out.
        if (gear.nose.position < 1.0) {
            ASSERT_TRUE(Flag(37) && Flag(41)) << updates;
            ASSERT_FALSE(Flag(38) || Flag(39) || Flag(40)) << updates;
        }
    }
    EXPECT_EQ(updates, 1667);  // 10 / 0.006, rounded up
    EXPECT_EQ(gear.nose.position, 1.0);
    EXPECT_FALSE(Flag(37) || Flag(41));
    EXPECT_TRUE(Flag(38) && Flag(39) && Flag(40));

    gear.gear_handle = 0.0;
    // 1666 updates take off 0.9996 and leave about 0.0004. The next one would pass 0 and has to
    // stop exactly there.
    Update(1666);
    EXPECT_GT(gear.nose.position, 0.0);
    Update();
    EXPECT_EQ(gear.nose.position, 0.0);
    EXPECT_EQ(gear.right.position, 0.0);
}

TEST_F(Gear, NormalMotionNeedsPressureOneAbove1500) {
    gear.gear_handle = 1.0;
    // Pressure 3 is full while pressure 1 sits exactly on the limit, which shows both that the
    // limit is exclusive and that pressure 3 is no substitute.
    Pressures(1500.0, 3000.0);
    Update(100);
    EXPECT_EQ(gear.nose.position, 0.0);
    Pressures(1500.001, 0.0);
    Update();
    EXPECT_DOUBLE_EQ(gear.nose.position, 0.0006);
}

TEST_F(Gear, EmergencyExtensionCompletesOnUpdate2501) {
    // The increment 0.006 / 15 summed 2500 times in double falls just short of 1
    // (0.99999999999995515); the min rule lands each leg on 1 on the next update.
    gear.emergency_handle = 1.0;
    gear.gear_handle = 0.0;  // has no say during the emergency extension
    // No pressure was set, so the emergency extension is shown to work without hydraulics.
    Update(2500);
    EXPECT_LT(gear.nose.position, 1.0);
    EXPECT_NEAR(gear.nose.position, 1.0, 1e-12);
    EXPECT_TRUE(Flag(37));
    Update();
    for (const kestrum::GearLeg* leg : {&gear.nose, &gear.left, &gear.right})
        EXPECT_EQ(leg->position, 1.0);
    EXPECT_TRUE(Flag(38) && Flag(39) && Flag(40));
    // The emergency extension moves the legs alone. The common position keeps its old value, which
    // decides what happens when normal operation resumes.
    EXPECT_EQ(gear.common_position, 0.0);
}

// A half-pulled handle gives the full 0.006 / 15 = 0.0004 per update: its value selects the
// emergency extension but does not scale the rate.
TEST_F(Gear, EmergencyHandleOverridesNormalOperationEvenWithPressure) {
    Pressures(3000.0, 0.0);
    gear.gear_handle = 0.0;
    gear.emergency_handle = 0.5;
    Update(10);
    EXPECT_NEAR(gear.nose.position, 10 * 0.0004, 1e-15);
    EXPECT_EQ(gear.common_position, 0.0);
}

// Together with the tests above this pins three cases: a positive handle extends, 0 leaves the
// normal system in charge, and a negative value does neither, even with pressure and the gear
// handle down.
TEST_F(Gear, ANegativeEmergencyHandleNeitherExtendsNorLetsTheNormalSystemRun) {
    Pressures(3000.0, 0.0);
    gear.gear_handle = 1.0;
    gear.emergency_handle = -1.0;
    Update(10);
    EXPECT_EQ(gear.nose.position, 0.0);
    EXPECT_EQ(gear.left.position, 0.0);
    EXPECT_EQ(gear.common_position, 0.0);
}

TEST_F(Gear, EmergencyLegsMoveIndependently) {
    Legs(0.9998, 0.5, 0.0);
    gear.emergency_handle = 1.0;
    Update();
    // 0.9998 + 0.0004 would be 1.0002, so the nose leg is cut to exactly 1 while the other two
    // take a full increment from their own positions.
    EXPECT_EQ(gear.nose.position, 1.0);
    EXPECT_DOUBLE_EQ(gear.left.position, 0.5004);
    EXPECT_DOUBLE_EQ(gear.right.position, 0.0004);
}

// The legs jump from 0.4 to 0.0006, because normal motion advances the common position, here still
// 0, and copies it to each leg.
TEST_F(Gear, AfterEmergencyExtensionNormalOperationSnapsToTheCommonPosition) {
    gear.emergency_handle = 1.0;
    Update(1000);
    ASSERT_NEAR(gear.nose.position, 0.4, 1e-12);
    gear.emergency_handle = 0.0;
    Pressures(3000.0, 0.0);
    gear.gear_handle = 1.0;
    Update();
    // The common position stayed at 0 during the emergency extension.
    EXPECT_DOUBLE_EQ(gear.nose.position, 0.0006);
    EXPECT_DOUBLE_EQ(gear.left.position, 0.0006);
    EXPECT_DOUBLE_EQ(gear.right.position, 0.0006);
    Update();
    EXPECT_DOUBLE_EQ(gear.right.position, 0.0012);
}

TEST_F(Gear, NoRetractionWithAnyStrutCompressed) {
    Pressures(3000.0, 0.0);
    gear.gear_handle = 1.0;
    Update(1667);
    ASSERT_EQ(gear.nose.position, 1.0);
    gear.gear_handle = 0.0;
    gear.left.strut_compression = 0.01;  // one strut is enough
    Update(500);
    EXPECT_EQ(gear.nose.position, 1.0);
    // The common position has to be held as well as the legs. Had it run down during these 500
    // updates, the legs would jump as soon as the strut extended.
    EXPECT_EQ(gear.common_position, 1.0);
    EXPECT_EQ(g.weight_on_wheels, 1);
    gear.left.strut_compression = 0.0;
    Update();
    EXPECT_LT(gear.nose.position, 1.0);
    EXPECT_EQ(g.weight_on_wheels, 0);
}

struct SteeringCase {
    const char* mode;
    bool high_gain, launch_bar_flag;
    double yaw_input;
    double angle_command;  // normalised, after the gain
    // The command divided by 0.006 and rounded up: 1 / 0.006 gives 167, 20/65 gives 51.3 and so
    // 52, and 0.185 gives 30.8 and so 31.
    int updates_to_stop;   // by 0.006 per update
};

TEST_F(Gear, SteeringGainModes) {
    const SteeringCase cases[] = {
        {"high gain", true, false, -1.0, 1.0, 167},
        {"high gain wins over launch bar", true, true, -1.0, 1.0, 167},
        {"launch bar", false, true, -1.0, 20.0 / 65.0, 52},
        {"normal", false, false, -1.0, 0.185, 31},
        {"normal, other side", false, false, 1.0, -0.185, 31},
        {"raw input beyond the stop", true, false, -3.0, 1.0, 167},
    };
    for (const SteeringCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both records start afresh for each case, since the steering angle would otherwise carry
        // over and spoil the update counts.
        gear = LandingGear();
        g = Global_Params{};
        Pressures(3000.0, 0.0);
        Struts(0.1);
        gear.steering_high_gain = c.high_gain;
        gear.steering_launch_bar = c.launch_bar_flag;
        g.yaw_input = c.yaw_input;
        Update();
        // The command is the negated pedal input and is not limited: an input of -3 gives 3 here,
        // and only the angle command below is cut to 1.
        EXPECT_EQ(gear.steering_command, -c.yaw_input);
        EXPECT_DOUBLE_EQ(gear.steering_angle_command, c.angle_command);
        EXPECT_DOUBLE_EQ(gear.steering_angle, std::copysign(0.006, c.angle_command));
        // One update has already run, so this stops one short of arrival. For 31 updates the angle
        // is then 30 x 0.006 = 0.18, still short of 0.185.
        Update(c.updates_to_stop - 2);
        EXPECT_NE(gear.steering_angle, c.angle_command);
        Update();
        EXPECT_EQ(gear.steering_angle, c.angle_command);
        Update(50);
        EXPECT_EQ(gear.steering_angle, c.angle_command);
        EXPECT_EQ(g.flags[kestrum::kFlagHighGainSteering], c.high_gain ? 1 : 0);
    }
}

TEST_F(Gear, SteeringHoldsItsAngleInTheAirOrWithoutUtilityHydraulics) {
    Pressures(3000.0, 0.0);
    Struts(0.1);
    gear.steering_high_gain = true;
    g.yaw_input = -1.0;
    Update(10);
    ASSERT_NEAR(gear.steering_angle, 0.06, 1e-15);
    // 1500 is not above the limit, so the utility flag drops while the struts stay compressed.
    // Pressure returns before the struts extend below, so each cause is tested alone.
    Pressures(1500.0, 0.0);
    Update(10);
    EXPECT_NEAR(gear.steering_angle, 0.06, 1e-15);
    Pressures(3000.0, 0.0);
    Struts(0.0);
    Update(10);
    // In the air the command goes to 0 but the wheel does not centre; it keeps the angle it had.
    EXPECT_EQ(gear.steering_command, 0.0);
    EXPECT_NEAR(gear.steering_angle, 0.06, 1e-15);
}

// Within one update steering is decided before the launch bar moves, so the bar takes effect one
// update later. A bar lowered by only 0.006 is already enough to cut the pedals off.
TEST_F(Gear, LoweredLaunchBarTakesTheNoseWheelOffThePedalsUntilItsModeIsSelected) {
    Pressures(3000.0, 0.0);
    Struts(0.1);
    g.yaw_input = -1.0;
    gear.launch_bar_switch = true;
    Update();
    // The launch bar was still up when this update chose the steering command.
    EXPECT_EQ(gear.steering_command, 1.0);
    EXPECT_DOUBLE_EQ(gear.launch_bar_position, 0.006);
    Update();
    EXPECT_EQ(gear.steering_command, 0.0);
    gear.steering_launch_bar = true;
    Update();
    EXPECT_EQ(gear.steering_command, 1.0);
    EXPECT_DOUBLE_EQ(gear.steering_angle_command, 20.0 / 65.0);
}

TEST_F(Gear, LaunchBarLowersAtOnePerSecondAndRisesWithoutUtilityOrInTheAir) {
    Pressures(3000.0, 0.0);
    Struts(0.1);
    gear.launch_bar_switch = true;
    Update(9, 0.1);
    EXPECT_NEAR(gear.launch_bar_position, 0.9, 1e-12);
    EXPECT_FALSE(Flag(34));
    // Two steps, because ten additions of 0.1 in double can end a hair below 1. The second one is
    // cut at the stop. Unlike the legs, the bar moves by dt.
    Update(2, 0.1);
    EXPECT_EQ(gear.launch_bar_position, 1.0);
    EXPECT_TRUE(Flag(34));
    EXPECT_EQ(gear.launch_bar.current, gear.launch_bar_position);

    Pressures(1500.0, 0.0);
    Update(1, 0.25);
    EXPECT_DOUBLE_EQ(gear.launch_bar_position, 0.75);
    EXPECT_FALSE(Flag(34));
    Pressures(3000.0, 0.0);
    Update(1, 0.25);
    EXPECT_EQ(gear.launch_bar_position, 1.0);
    Struts(0.0);
    Update(1, 0.25);
    EXPECT_DOUBLE_EQ(gear.launch_bar_position, 0.75);
}

TEST_F(Gear, FlagThirtyFourNeedsSwitchAndWeightOnWheels) {
    gear.launch_bar.current = 1.0;
    // With no pressure the bar would rise at once, as the test above shows, and flag 34 would go
    // out for the wrong reason.
    gear.launch_bar.active = 0;  // hold the bar where it is
    Struts(0.1);
    Update();
    EXPECT_FALSE(Flag(34));  // switch off
    gear.launch_bar_switch = true;
    Update();
    EXPECT_TRUE(Flag(34));
    Struts(0.0);
    Update();
    EXPECT_FALSE(Flag(34));
}

struct BrakeCase {
    double p3;
    bool parking;
    double left_cmd, right_cmd;
    double left_effective, right_effective;
};

TEST_F(Gear, EffectiveBrakesOnlyAbove1300OfPressureThree) {
    const BrakeCase cases[] = {
        {1300.5, false, 0.3, 0.7, 0.3, 0.7},
        {1300.0, false, 0.3, 0.7, 0.0, 0.0},
        {1300.5, true, 0.3, 0.0, 1.0, 1.0},
        {0.0, true, 0.3, 0.0, 0.0, 0.0},
    };
    for (const BrakeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "p3 " << c.p3 << " parking " << c.parking);
        g.hyd_pressure_3 = c.p3;
        gear.parking_brake = c.parking;
        // The commands are set again for every case because the parking brake overwrites
        // brake_command with 1.
        gear.left.brake_command = c.left_cmd;
        gear.right.brake_command = c.right_cmd;
        Update();
        EXPECT_EQ(gear.left.effective_brake, c.left_effective);
        EXPECT_EQ(gear.right.effective_brake, c.right_effective);
        // The draw arguments show the commands, with or without pressure.
        const double left_shown = c.parking ? 1.0 : c.left_cmd;
        const double right_shown = c.parking ? 1.0 : c.right_cmd;
        EXPECT_EQ(gear.left.brake_command, left_shown);
        // The cockpit argument is a float, so the expected double is narrowed first; 0.3 as a
        // double does not equal 0.3f.
        EXPECT_EQ(standin::CockpitArg(124), static_cast<float>(left_shown));
        EXPECT_EQ(standin::CockpitArg(125), static_cast<float>(right_shown));
    }
}

TEST_F(Gear, FlagTwentyIsTheParkingBrakeWithTheEngineRunning) {
    gear.parking_brake = true;
    g.engine_speed = 64.9;
    Update();
    EXPECT_FALSE(Flag(20));
    g.engine_speed = 65.0;
    Update();
    EXPECT_TRUE(Flag(20));
    gear.parking_brake = false;
    Update();
    EXPECT_FALSE(Flag(20));
}

// Transit means some leg strictly between 0 and 1, so one leg up and two down is not transit. Flag
// 45 needs the nose and right legs down and a switch value other than 0, negative ones included.
struct LegFlagCase {
    double nose, left, right;
    float flag45_switch;
    bool transit, nose_down, left_down, right_down, flag45;
};

TEST_F(Gear, LegFlags) {
    const LegFlagCase cases[] = {
        {1.0, 1.0, 1.0, 1.0f, false, true, true, true, true},
        {1.0, 0.5, 1.0, 1.0f, true, true, false, true, true},   // flag 45 ignores the left leg
        {1.0, 0.0, 1.0, -0.5f, false, true, false, true, true},
        {1.0, 1.0, 0.99, 1.0f, true, true, true, false, false},
        {0.5, 1.0, 1.0, 1.0f, true, false, true, true, false},
        {1.0, 1.0, 1.0, 0.0f, false, true, true, true, false},
        {0.0, 0.0, 0.0, 1.0f, false, false, false, false, false},
    };
    for (const LegFlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nose << " " << c.left << " " << c.right << " "
                                        << c.flag45_switch);
        Legs(c.nose, c.left, c.right);  // no pressure, no emergency: the legs stay
        gear.flag45_switch = c.flag45_switch;
        Update();
        EXPECT_EQ(Flag(37), c.transit);
        EXPECT_EQ(Flag(41), c.transit);
        EXPECT_EQ(Flag(38), c.nose_down);
        EXPECT_EQ(Flag(39), c.left_down);
        EXPECT_EQ(Flag(40), c.right_down);
        EXPECT_EQ(Flag(45), c.flag45);
    }
}

// The warning needs the handle argument below 1 and the engine below 95 %, and then either
// argument 7 or both altitude below 7200 and airspeed below 170.
struct WarningCase {
    float handle_arg, test_arg;
    double engine_pct, altitude, ias;
    bool warning;
};

TEST_F(Gear, WheelsWarning) {
    const WarningCase cases[] = {
        {0.0f, 0.0f, 0.0, 7199.0, 169.0, true},
        {0.0f, 0.0f, 0.0, 7200.0, 169.0, false},
        {0.0f, 0.0f, 0.0, 7199.0, 170.0, false},
        {0.0f, 0.5f, 0.0, 9000.0, 300.0, true},    // argument 7 alone is enough
        {0.99f, 0.5f, 94.9, 9000.0, 300.0, true},
        {1.0f, 0.5f, 0.0, 0.0, 0.0, false},        // handle down
        {0.0f, 0.5f, 95.0, 0.0, 0.0, false},       // engine at 95 %
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle_arg << " " << c.test_arg << " "
                                        << c.engine_pct << " " << c.altitude << " " << c.ias);
        // The handle is read from cockpit argument 6 here, not from gear.gear_handle, which this
        // test leaves alone.
        standin::SetCockpitArg(6, c.handle_arg);
        standin::SetCockpitArg(7, c.test_arg);
        standin::SetNumber("ADJUSTED_ALTITUDE", c.altitude);
        standin::SetNumber("CURRENT_IAS", c.ias);
        g.engine_speed = c.engine_pct;
        Update();
        EXPECT_EQ(Flag(52), c.warning);
        EXPECT_EQ(standin::Number("WheelsWarnOn"), c.warning ? 1.0 : 0.0);
    }
    // One write for each of the seven cases: the update writes the value every time, even when it
    // has not changed.
    EXPECT_EQ(standin::NumberWrites("WheelsWarnOn"), 7);
}

}  // namespace
