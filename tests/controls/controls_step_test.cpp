// The gear and the controls inside the step, on pressures and voltage made by the hydraulic
// and electrical systems: the flags the step builds for them, the airspeed it passes, what
// the host reads back and the release. The step is driven through its exports; the
// process-wide records are reached directly for inputs no export sets.
#include <gtest/gtest.h>

#include "host_link/host_interface.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"
#include "tests/controls/supplies.h"

namespace {

using kestrum::g_aircraft;
using kt::EngineSpeedForPump;

// Tests that run the whole step on supplies set through the fixture: a test picks an engine speed,
// lets pressures and voltage settle, then writes a handle, lever or input and reads the result
// through the exports. A step lasts 0.006 s, so Seconds(1.0) is 167 steps. Most tests assert the
// pressure they reached before moving anything, because the supply decides which surfaces may
// move.
class ControlsStep : public kt::SuppliedStep {
protected:
    // References to the process-wide records, so a write here is what the next step works on.
    kestrum::LandingGear& gear = g_aircraft.gear;
    kestrum::FlightControls& controls = g_aircraft.controls;

    // Pressurises to the pump pressure p3, then stops the pump: pressure 1 drains, pressure 3
    // holds without brake use. Then selects emergency flaps with the lever at half, and
    // returns the flap position 7 s later.
    double EmergencyFlapsWithPressureThreeAt(double p3) {
        // With pressure 1 below 1500 the flaps have no utility supply, so whatever they do
        // afterwards comes from pressure 3. Emergency mode asks for the full 50 degrees whatever
        // the lever says; at 9 degrees per second that takes about 5.6 s, which is why 7 s is
        // enough.
        supplies.engine_pct = EngineSpeedForPump(p3);
        Seconds(1.0);
        supplies.engine_pct = 0.0;
        Run(1);
        EXPECT_LT(G_Params.hyd_pressure_1, 1500.0);
        EXPECT_EQ(G_Params.hyd_pressure_3, p3);
        controls.flaps.mode = 0.0f;
        controls.flaps.lever = 0.5f;
        Seconds(7.0);
        EXPECT_EQ(G_Params.hyd_pressure_3, p3);
        return controls.surfaces.flap_norm;
    }
};

TEST_F(ControlsStep, GearTravelsInLockstepAndTheHostReadsTheLegs) {
    supplies.engine_pct = 55.0;
    Seconds(1.0);
    ASSERT_EQ(G_Params.hyd_pressure_1, 3000.0);
    gear.gear_handle = 1.0;
    // At 0.0006 per step, 1666 steps give 0.9996 and the next one reaches the stop at exactly 1.
    // This pins the step on which the transit flag gives way to the three down flags.
    Run(1666);
    const double nose = ed_fm_get_param(2002);
    EXPECT_GT(nose, 0.99);
    EXPECT_LT(nose, 1.0);
    for (unsigned i : {2012u, 2013u, 2014u, 2022u, 2023u, 2024u})
        EXPECT_EQ(ed_fm_get_param(i), nose) << i;
    EXPECT_EQ(G_Params.right_leg, nose);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagGearTransit], 1);
    Run(1);
    for (unsigned i : {2002u, 2012u, 2013u, 2014u, 2022u, 2023u, 2024u})
        EXPECT_EQ(ed_fm_get_param(i), 1.0) << i;
    EXPECT_EQ(G_Params.nose_leg, 1.0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagGearTransit], 0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagNoseDown] + G_Params.flags[kestrum::kFlagLeftDown] +
                  G_Params.flags[kestrum::kFlagRightDown],
              3);
}

TEST_F(ControlsStep, TheHostReadsEachLegBrakeAndSurfaceFromItsOwnField) {
    supplies.engine_pct = 55.0;
    Seconds(1.0);
    // Legs apart, moved one by one by the emergency extension; brakes apart, on the ground.
    gear.nose.position = 0.2;
    // Three different start positions keep the legs distinguishable: after 0.0668 of travel they
    // stand at 0.2668, 0.5668 and 0.8668, all short of the stop at 1, so a parameter wired to the
    // wrong leg would show.
    gear.left.position = 0.5;
    gear.right.position = 0.8;
    gear.emergency_handle = 1.0;
    Struts(0.1);
    gear.left.brake_command = 0.3;
    gear.right.brake_command = 0.7;
    controls.pitch.input = 0.5;   // 4.125 degrees of stabilator
    controls.roll.input = 0.5;    // gear out: -7.75 of the 15.5 degrees of aileron
    G_Params.yaw_input = 0.25;    // no generator, no damper: 7.5 of the 30 degrees of rudder
    Seconds(1.0);                 // 167 updates of 0.0004 on each leg
    // The brakes work only above 1300 of pressure 3, so without this the two brake values below
    // would prove nothing about the wiring.
    ASSERT_GT(G_Params.hyd_pressure_3, 1300.0);

    EXPECT_NEAR(ed_fm_get_param(2002), 0.2 + 167 * 0.0004, 1e-12);
    for (unsigned i : {2012u, 2013u, 2014u})
        EXPECT_NEAR(ed_fm_get_param(i), 0.5 + 167 * 0.0004, 1e-12) << i;
    for (unsigned i : {2022u, 2023u, 2024u})
        EXPECT_NEAR(ed_fm_get_param(i), 0.8 + 167 * 0.0004, 1e-12) << i;
    EXPECT_EQ(ed_fm_get_param(2011), 0.3);
    EXPECT_EQ(ed_fm_get_param(2021), 0.7);

    EXPECT_DOUBLE_EQ(ed_fm_get_param(10004), 4.125 / 15.0);
    EXPECT_DOUBLE_EQ(ed_fm_get_param(10005), -0.5);
    EXPECT_DOUBLE_EQ(ed_fm_get_param(10006), 0.25);
    float cockpit[307] = {};
    ed_fm_set_fc3_cockpit_draw_args_v2(cockpit, 307);
    EXPECT_FLOAT_EQ(cockpit[306], static_cast<float>(4.125 / 15.0));
}

// Any leg off its up stop widens the aileron limit from 12.5 to 15.5 degrees. The command is
// checked rather than the surface, because the command changes at once while the aileron has to
// travel.
TEST_F(ControlsStep, TheRollChannelSeesTheLegsOfThisStepsGearUpdate) {
    supplies.engine_pct = 55.0;
    controls.roll.input = 1.0;
    Seconds(1.0);
    ASSERT_EQ(ed_fm_get_param(2002), 0.0);
    EXPECT_EQ(controls.roll.command_deg, -12.5);  // gear up
    gear.gear_handle = 1.0;
    Run(1);
    // The gear update runs first in the step, so the legs' first movement already counts.
    EXPECT_DOUBLE_EQ(ed_fm_get_param(2002), 0.0006);
    EXPECT_EQ(controls.roll.command_deg, -15.5);
}

// Fixes the order of the updates within a step: moving the gear update ahead of the warning lights
// would light the lamp on the first step and fail here.
TEST_F(ControlsStep, TheLampPanelShowsTheGearFlagsOneStepLate) {
    supplies.engine_pct = 55.0;
    supplies.generator = true;  // the lamp panel needs bus power
    Seconds(1.0);
    ASSERT_TRUE(g_aircraft.electrical.bus_powered);
    gear.gear_handle = 1.0;
    Run(1);
    // The warning lights run before the gear update in the step: they still saw the legs up.
    EXPECT_EQ(G_Params.flags[kestrum::kFlagGearTransit], 1);
    EXPECT_EQ(standin::CockpitArg(120), 0.0f);
    Run(1);
    EXPECT_EQ(standin::CockpitArg(120), 1.0f);
}

// The limit is strict: at exactly 1500 the gear, flaps, slats and nose wheel steering all stay
// still, although each has been asked to move. The struts are loaded for the first half because
// the nose wheel steers only on the ground; otherwise its zero would say nothing about pressure.
TEST_F(ControlsStep, UtilityHydraulicsIsPressureOneAbove1500) {
    supplies.engine_pct = EngineSpeedForPump(1500.0);
    Seconds(1.0);
    ASSERT_EQ(G_Params.hyd_pressure_1, 1500.0);
    gear.gear_handle = 1.0;
    controls.flaps.lever = 0.5f;
    Struts(0.1);
    G_Params.yaw_input = -1.0;
    Run(100);
    EXPECT_EQ(ed_fm_get_param(2002), 0.0);
    EXPECT_EQ(controls.surfaces.flap_norm, 0.0);
    EXPECT_EQ(controls.surfaces.slat_norm, 0.0);
    EXPECT_EQ(ed_fm_get_param(2005), 0.0);

    Struts(0.0);
    supplies.engine_pct = EngineSpeedForPump(1501.0);
    Run(100);
    EXPECT_NEAR(ed_fm_get_param(2002), 0.06, 1e-12);  // 100 updates of 0.0006
    EXPECT_GT(controls.surfaces.flap_norm, 0.0);
    EXPECT_GT(controls.surfaces.slat_norm, 0.0);
}

TEST_F(ControlsStep, PrimaryHydraulicsFromPressureOneAbove600) {
    supplies.engine_pct = EngineSpeedForPump(600.0);
    Seconds(1.0);
    ASSERT_EQ(G_Params.hyd_pressure_1, 600.0);
    // Pressure 2 above 1600 also powers the stabilator, so it has to be ruled out before pressure
    // 1 can be blamed for surfaces that do not move.
    ASSERT_LT(G_Params.hyd_pressure_2, 1600.0);
    controls.pitch.input = 1.0;
    controls.roll.input = 1.0;
    Run(10);
    EXPECT_EQ(ed_fm_get_param(10004), 0.0);
    EXPECT_EQ(ed_fm_get_param(10005), 0.0);
    supplies.engine_pct = EngineSpeedForPump(601.0);
    Run(10);
    EXPECT_GT(ed_fm_get_param(10004), 0.0);
    EXPECT_LT(ed_fm_get_param(10005), 0.0);
}

TEST_F(ControlsStep, AfterAnEngineFailureTheTurbineKeepsTheStabilatorWorkingThroughPressureTwo) {
    for (double airspeed : {100.0, 0.0}) {
        SCOPED_TRACE(testing::Message() << airspeed << " m/s");
        Flight(airspeed);
        supplies.engine_pct = 55.0;
        Seconds(1.0);
        supplies.engine_pct = 0.0;
        // Long enough for pressure 1 to drain to 0, which leaves pressure 2 as the only possible
        // source for the stabilator.
        Seconds(16.0);
        ASSERT_EQ(G_Params.hyd_pressure_1, 0.0);
        const double before = ed_fm_get_param(10004);
        // The stick must ask for a real change from where the surface stands. In the second pass
        // the input of 1 left by the first has already driven the stabilator to its stop, so
        // asking for 1 again would show no movement even with pressure.
        controls.pitch.input = before > 0.0 ? -1.0 : 1.0;
        Run(10);
        if (airspeed > 0.0) {
            EXPECT_GT(G_Params.hyd_pressure_2, 1600.0);
            EXPECT_NE(ed_fm_get_param(10004), before);
        } else {
            EXPECT_LE(G_Params.hyd_pressure_2, 1600.0);
            EXPECT_EQ(ed_fm_get_param(10004), before);
        }
    }
}

TEST_F(ControlsStep, EmergencyFlapsStayInWithPressureThreeAt1500) {
    EXPECT_EQ(EmergencyFlapsWithPressureThreeAt(1500.0), 0.0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagFullFlaps], 0);
}

TEST_F(ControlsStep, EmergencyFlapsRunOnPressureThreeAlone) {
    // One unit above the limit gives full flaps, not half: emergency mode ignores the lever
    // position of 0.5.
    EXPECT_EQ(EmergencyFlapsWithPressureThreeAt(1501.0), 1.0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagFullFlaps], 1);
    EXPECT_EQ(controls.surfaces.slat_norm, 0.0);  // the slats need utility hydraulics
}

TEST_F(ControlsStep, ParkingBrakeBrakesOnlyAbove1300OfPressureThree) {
    Struts(0.1);
    gear.parking_brake = true;
    // The lower pressure comes first, so pressure 3 only has to rise between the two passes.
    for (double pressure3 : {1299.0, 1301.0}) {  // exactly 1300 is in the unit tests
        SCOPED_TRACE(pressure3);
        supplies.engine_pct = EngineSpeedForPump(pressure3);
        Seconds(1.0);
        ASSERT_EQ(G_Params.hyd_pressure_3, pressure3);
        const double expected = pressure3 > 1300.0 ? 1.0 : 0.0;
        EXPECT_EQ(ed_fm_get_param(2011), expected);
        EXPECT_EQ(ed_fm_get_param(2021), expected);
    }
}

TEST_F(ControlsStep, NoseWheelSteersFromThePedalsOnTheGround) {
    supplies.engine_pct = 55.0;
    Seconds(1.0);
    Struts(0.1);
    G_Params.yaw_input = -1.0;
    Run(10);
    EXPECT_EQ(G_Params.weight_on_wheels, 1);
    // Steering moves by 0.006 per step, so ten steps give 0.06. A further hundred would give 0.66
    // in all, but the travel stops at 0.185.
    EXPECT_NEAR(ed_fm_get_param(2005), -0.06, 1e-15);  // the host's sign: -(steering angle)
    Run(100);
    EXPECT_DOUBLE_EQ(ed_fm_get_param(2005), -0.185);
    Struts(0.0);
    // A single step in the air puts the nose wheel straight; it does not run back at the steering
    // rate.
    Run(1);
    EXPECT_EQ(G_Params.weight_on_wheels, 0);
    EXPECT_EQ(ed_fm_get_param(2005), 0.0);
}

TEST_F(ControlsStep, LaunchBarPositionAndFlag45SwitchReachTheHost) {
    supplies.engine_pct = 55.0;
    Seconds(1.0);
    Struts(0.1);
    gear.launch_bar_switch = true;
    gear.flag45_switch = 0.5f;
    float args[86] = {};
    Run(84);  // 0.504 s at 1 per second
    ed_fm_set_draw_args_v2(args, 86);
    EXPECT_FLOAT_EQ(args[85], 0.504f);
    Seconds(1.0);
    ed_fm_set_draw_args_v2(args, 86);
    EXPECT_EQ(args[85], 1.0f);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagLaunchBarLocked], 1);
    // The switch value is passed to the host as it stands, without any travel.
    EXPECT_EQ(ed_fm_get_param(2122), 0.5);
}

// The two speeds also tell the units apart. The brake extends up to 340 kt, so if 200 m/s were
// passed on unconverted, it would count as 200 kt and the brake would come out. Three seconds
// cover the full travel of 2.4 s.
TEST_F(ControlsStep, SpeedBrakeSeesTheEquivalentAirspeedInKnots) {
    supplies.engine_pct = 55.0;
    controls.speed_brake.switch_position = 1.0;
    Flight(200.0);  // about 389 kt: blown back
    Seconds(3.0);
    EXPECT_EQ(controls.surfaces.speed_brake_norm, 0.0);
    Flight(150.0);  // about 292 kt
    Seconds(3.0);
    EXPECT_EQ(controls.surfaces.speed_brake_norm, 1.0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagSpeedBrakeFull], 1);
}

TEST_F(ControlsStep, YawDamperAndRudderTrimNeedTheGenerator) {
    Flight(100.0, 0.1);  // a steady yaw rate of 0.1 rad/s
    supplies.engine_pct = 55.0;
    supplies.generator = true;
    controls.yaw.rudder_trim_switch = 1.0f;
    Run(100);
    ASSERT_EQ(G_Params.dc_voltage_b, 28.0);
    // Trim moves by 0.001 per step, and only while the damper has at least 20 V on bus B.
    EXPECT_NEAR(controls.yaw.rudder_trim, 0.1, 1e-12);
    EXPECT_NE(ed_fm_get_param(10006), 0.0);

    supplies.generator = false;
    // Losing the voltage clears the trim in the same step, even with the trim switch still held.
    // The rudder itself needs time to travel back, hence the further second before it is read, and
    // the steady yaw rate no longer moves it.
    Run(1);
    ASSERT_EQ(G_Params.dc_voltage_b, 0.0);
    EXPECT_EQ(controls.yaw.rudder_trim, 0.0);
    Seconds(1.0);
    EXPECT_EQ(ed_fm_get_param(10006), 0.0);
}

TEST_F(ControlsStep, ReleaseReturnsInputsTrimsWashoutAndSpeedBrake) {
    supplies.engine_pct = 55.0;
    supplies.generator = true;
    Flight(100.0, 0.1);
    controls.pitch.input = 0.3;
    controls.roll.input = -0.2;
    G_Params.yaw_input = 0.4;
    controls.pitch.trim_deg = 2.0;
    controls.roll.trim = 0.5;
    controls.yaw.rudder_trim = 0.25;
    controls.yaw.rudder_trim_switch = -1.0f;
    controls.speed_brake.switch_position = 1.0;
    Seconds(1.0);
    // These values must be nonzero before the release, or the zeros expected after it would hold
    // without the release doing anything.
    ASSERT_NE(controls.pitch.command_deg, 0.0);
    ASSERT_NE(controls.roll.command_deg, 0.0);
    ASSERT_NE(controls.yaw.washout_e, 0.0);
    ASSERT_NE(controls.yaw.washout_i, 0.0);
    ASSERT_GT(controls.speed_brake.actuator.current, 0.0);

    ed_fm_release();
    EXPECT_EQ(controls.pitch.input, 0.0);
    EXPECT_EQ(controls.roll.input, 0.0);
    EXPECT_EQ(G_Params.yaw_input, 0.0);
    EXPECT_EQ(controls.pitch.trim_deg, 0.0);
    EXPECT_EQ(controls.roll.trim, 0.0);
    EXPECT_EQ(controls.yaw.rudder_trim, 0.0);
    EXPECT_EQ(controls.yaw.rudder_trim_switch, 0.0f);
    EXPECT_EQ(controls.pitch.command_deg, 0.0);
    EXPECT_EQ(controls.roll.command_deg, 0.0);
    EXPECT_EQ(controls.yaw.washout_e, 0.0);
    EXPECT_EQ(controls.yaw.washout_i, 0.0);
    // The switch goes to -1, which is retract, and not to 0, which would be hold. Target and
    // position are cleared together, so the brake is in at once instead of running in over the
    // next steps.
    EXPECT_EQ(controls.speed_brake.switch_position, -1.0);
    EXPECT_EQ(controls.speed_brake.held_target, 0.0);
    EXPECT_EQ(controls.speed_brake.actuator.target, 0.0);
    EXPECT_EQ(controls.speed_brake.actuator.current, 0.0);
}

}  // namespace
