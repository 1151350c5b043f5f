/*
 * Runs the gear for one simulation step: legs, nose-wheel steering, brakes, launch bar, wheels
 * warning and indicator flags. The ground state is sampled once at the start and decides which of
 * these may act. Legs move first, so the positions and flags written to Global_Params belong to
 * the same step; the steering command is set before Steer turns it into a wheel angle. The state
 * lives in LandingGear between calls, and Start resets it consistently for a new run.
 */
#include "controls/landing_gear.h"

#include <initializer_list>

#include "host_link/global_params.h"
#include "numeric/clamp.h"
#include "numeric/move_toward.h"

namespace kestrum {

namespace {

// The legs and the nose wheel move by fixed amounts per update, whatever dt is.
constexpr double kLegTravelPerUpdate = 0.006;      // divided by the transit time, s
constexpr double kSteeringStepPerUpdate = 0.006;   // normalised angle
constexpr double kBrakePressureMin = 1300.0;       // hydraulic pressure 3 for braking
constexpr double kHighGainSteering = 1.0;
constexpr double kLaunchBarSteering = 20.0 / 65.0;
constexpr double kNormalSteering = 0.185;
constexpr double kWheelsWarnMaxEnginePct = 95.0;
constexpr double kWheelsWarnMaxAltitude = 7200.0;  // "ADJUSTED_ALTITUDE"
constexpr double kWheelsWarnMaxIas = 170.0;        // "CURRENT_IAS"
constexpr double kParkingBrakeEnginePct = 65.0;    // flag 20 from this engine speed on

constexpr int kLeftBrakeArg = 124;
constexpr int kRightBrakeArg = 125;
constexpr int kGearHandleArg = 6;
constexpr int kWheelsTestArg = 7;


std::uint8_t Flag(bool on) { return on ? 1 : 0; }

bool InTransit(double position) { return position > 0.0 && position < 1.0; }

// Normal motion needs the aircraft airborne, utility hydraulics and the emergency handle at
// exactly 0. Emergency extension needs neither hydraulics nor flight. In all other cases the legs
// stay where they are.
void MoveLegs(LandingGear& gear, bool on_ground, bool utility_hydraulics) {
    if (!on_ground && utility_hydraulics && gear.emergency_handle == 0.0) {
        // Normal operation drives the common position; the legs follow it, so after an
        // emergency extension they snap back to it.
        gear.common_position = MoveToward(gear.common_position, gear.gear_handle,
                                          kLegTravelPerUpdate / gear.normal_transit_s);
        gear.nose.position = gear.left.position = gear.right.position = gear.common_position;
    } else if (gear.emergency_handle > 0.0) {
        // With the default 15 s this is 0.006 / 15 = 0.0004 per update, so a leg needs 2500
        // updates from up to down. Each leg starts from its own position and goes to 1 whatever
        // the gear handle says.
        const double step = kLegTravelPerUpdate / gear.emergency_transit_s;
        for (GearLeg* leg : {&gear.nose, &gear.left, &gear.right})
            leg->position = MoveToward(leg->position, 1.0, step);
    }
}

// High gain wins if both modes are selected. The command is clamped before the gain, so full pedal
// in normal mode asks for 0.185, which takes 31 updates from centre. Without hydraulics the
// command is still computed but the wheel angle stays put.
void Steer(LandingGear& gear, bool utility_hydraulics) {
    double gain = kNormalSteering;
    if (gear.steering_high_gain) {
        gain = kHighGainSteering;
    } else if (gear.steering_launch_bar) {
        gain = kLaunchBarSteering;
    }
    gear.steering_angle_command = Clamp(gear.steering_command, -1.0, 1.0) * gain;
    if (utility_hydraulics)
        gear.steering_angle = MoveToward(gear.steering_angle, gear.steering_angle_command,
                                         kSteeringStepPerUpdate);
}

// The test argument bypasses the altitude and airspeed limits, but not the handle and engine
// conditions. With the handle at 0 and the engine at 80 %, 5000 and 150 kt give a warning; at 180
// kt it takes the test.
bool WheelsWarning(const LandingGear& gear, const Global_Params& g) {
    const HostCalls& host = gear.calls;
    const double handle_arg = static_cast<double>(GetCockpitArg(host, kGearHandleArg));
    const double test_arg = static_cast<double>(GetCockpitArg(host, kWheelsTestArg));
    const double altitude = ReadNumber(host, gear.adjusted_altitude_handle);
    const double ias = ReadNumber(host, gear.current_ias_handle);
    return handle_arg < 1.0 && g.engine_speed < kWheelsWarnMaxEnginePct &&
           (test_arg > 0.0 || (altitude < kWheelsWarnMaxAltitude && ias < kWheelsWarnMaxIas));
}

}  // namespace

// The host member is declared before calls, so it is already bound when calls is initialised from
// it.
LandingGear::LandingGear() : host(BindHostServices()) {
    adjusted_altitude_handle = RequestHandle(host, "ADJUSTED_ALTITUDE");
    current_ias_handle = RequestHandle(host, "CURRENT_IAS");
    wheels_warn_handle = RequestHandle(host, "WheelsWarnOn");
}

bool UpdateLandingGear(LandingGear& gear, Global_Params& g, double dt,
                       bool utility_hydraulics) {
    const bool on_ground = gear.AnyStrutCompressed();

    MoveLegs(gear, on_ground, utility_hydraulics);
    g.nose_leg = gear.nose.position;
    g.left_leg = gear.left.position;
    g.right_leg = gear.right.position;

    // A lowered launch bar takes the nose wheel off the pedals unless its mode is selected.
    if (!on_ground || (gear.launch_bar.current > 0.0 && !gear.steering_launch_bar)) {
        gear.steering_command = 0.0;
    } else {
        gear.steering_command = -g.yaw_input;
    }

    if (gear.parking_brake) gear.left.brake_command = gear.right.brake_command = 1.0;
    // Exactly 1300 gives no braking. The cockpit arguments below show the commanded brakes, so
    // they move even without pressure.
    const bool brake_pressure = g.hyd_pressure_3 > kBrakePressureMin;
    gear.left.effective_brake = brake_pressure ? gear.left.brake_command : 0.0;
    gear.right.effective_brake = brake_pressure ? gear.right.brake_command : 0.0;
    SetCockpitArg(gear.calls, kLeftBrakeArg, static_cast<float>(gear.left.brake_command));
    SetCockpitArg(gear.calls, kRightBrakeArg, static_cast<float>(gear.right.brake_command));

    if (on_ground) {
        Steer(gear, utility_hydraulics);
        gear.launch_bar.target = (gear.launch_bar_switch && utility_hydraulics) ? 1.0 : 0.0;
    } else {
        gear.launch_bar.target = 0.0;
    }
    // Stepped on the ground and in the air, so the bar also retracts without hydraulics. The
    // steering check above ran earlier and therefore saw the bar's position from the previous
    // update.
    gear.launch_bar.update(dt);
    gear.launch_bar_position = gear.launch_bar.current;

    const bool warning = WheelsWarning(gear, g);
    g.flags[kFlagWheelsWarning] = Flag(warning);
    PublishNumber(gear.calls, gear.wheels_warn_handle, warning ? 1.0 : 0.0);

    g.weight_on_wheels = Flag(on_ground);
    g.flags[kFlagHighGainSteering] = Flag(gear.steering_high_gain);
    const bool transit = InTransit(gear.nose.position) || InTransit(gear.left.position) ||
                         InTransit(gear.right.position);
    g.flags[kFlagGearTransit] = g.flags[kFlagGearTransitCopy] = Flag(transit);
    // The exact comparison works because MoveToward stops at its target, so a leg lands on 1
    // itself.
    g.flags[kFlagNoseDown] = Flag(gear.nose.position == 1.0);
    g.flags[kFlagLeftDown] = Flag(gear.left.position == 1.0);
    g.flags[kFlagRightDown] = Flag(gear.right.position == 1.0);
    g.flags[kFlagLaunchBarLocked] =
        Flag(gear.launch_bar_position == 1.0 && gear.launch_bar_switch && on_ground);
    g.flags[kFlag45] = Flag(gear.flag45_switch != 0.0f && gear.nose.position == 1.0 &&
                            gear.right.position == 1.0);
    g.flags[kFlagParkingBrakeRunning] =
        Flag(gear.parking_brake && g.engine_speed >= kParkingBrakeEnginePct);
    return on_ground;
}

// The common position and the handle must match the legs, or the first normal update in flight
// would make them jump or travel. Clearing the parking brake keeps the next update from setting
// both brake commands back to 1.
void LandingGear::Start(double leg_position) {
    launch_bar_switch = false;
    common_position = leg_position;
    gear_handle = leg_position;
    steering_command = steering_angle_command = steering_angle = 0.0;
    flag45_switch = 0.0f;
    emergency_handle = 0.0;
    parking_brake = false;
    launch_bar.current = 0.0;
    launch_bar_position = 0.0;
    nose.position = left.position = right.position = leg_position;
    left.brake_command = right.brake_command = 0.0;
}

}  // namespace kestrum
