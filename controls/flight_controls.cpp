#include "controls/flight_controls.h"

#include "controls/high_lift.h"
#include "controls/landing_gear.h"
#include "host_link/global_params.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

constexpr double kStabilatorNoseUpDeg = 15.0;   // full aft stick, and the normalising span
constexpr double kStabilatorNoseDownDeg = 6.6;  // full forward stick
constexpr double kAileronMaxDeg = 15.5;
// With the gear up the ailerons are held to 12.5 degrees and full roll trim is worth 6
// (0.48 x 12.5); with the gear down full trim is worth 9 of the 15.5.
constexpr double kAileronGearUpLimitDeg = 12.5;
constexpr double kRollTrimGainGearUp = 0.48;
constexpr double kRollTrimGainGearDown = 9.0 / 15.5;
constexpr double kRudderMaxDeg = 30.0;
constexpr double kRudderTrimPerUpdate = 0.001;  // per unit of the trim switch
constexpr double kWashoutGain = 20.0;           // degrees of rudder per rad/s of yaw rate
constexpr double kYawDamperMinVolts = 20.0;     // DC voltage B

constexpr int kPitchStickArg = 3;        // cockpit
constexpr int kStabilatorArgA = 15;      // outside model, both the same
constexpr int kStabilatorArgB = 16;
constexpr int kRollStickArg = 2;         // cockpit
constexpr int kRollTrimArg = 307;        // cockpit
constexpr int kAileronArg = 12;          // outside model
constexpr int kAileronMirrorArg = 11;    // the opposite sign
constexpr int kRudderMirrorArg = 18;     // outside model, the opposite sign
constexpr int kRudderArg = 17;
constexpr int kRudderTrimArg = 308;      // cockpit
constexpr int kPedalArg = 4;             // cockpit

// The gear counts as up only when no leg is out at all.
bool GearUp(const LandingGear& gear) {
    return gear.nose.position <= 0.0 && gear.left.position <= 0.0 &&
           gear.right.position <= 0.0;
}

void UpdatePitch(PitchChannel& ch, double dt, bool primary_hydraulics) {
    const double x = ch.input;
    // Cubic shaping: soft around the centre, full authority at the stops.
    const double shaped = 0.6 * x * x * x + 0.4 * x;
    const double authority = shaped >= 0.0 ? kStabilatorNoseUpDeg : kStabilatorNoseDownDeg;
    ch.command_deg =
        Clamp(shaped * authority + ch.trim_deg, -kStabilatorNoseDownDeg, kStabilatorNoseUpDeg);
    ControlSurfaces& s = *ch.surfaces;
    if (primary_hydraulics) {
        ch.stabilator.target = ch.command_deg;
        ch.stabilator.update(dt);
        s.stabilator_deg = ch.stabilator.current;
        s.stabilator_norm = ch.stabilator.current / kStabilatorNoseUpDeg;
    }
    PublishNumber(ch.calls, ch.indication_handle, -x);
    SetCockpitArg(ch.calls, kPitchStickArg, static_cast<float>(x));
    SetExternalArg(ch.calls, kStabilatorArgA, static_cast<float>(s.stabilator_norm));
    SetExternalArg(ch.calls, kStabilatorArgB, static_cast<float>(s.stabilator_norm));
}

void UpdateRoll(RollChannel& ch, double dt, bool primary_hydraulics, bool gear_up) {
    const double k = gear_up ? kRollTrimGainGearUp : kRollTrimGainGearDown;
    const double limit = gear_up ? kAileronGearUpLimitDeg : kAileronMaxDeg;
    ch.combined_command = Clamp(ch.trim * k + ch.input, -1.0, 1.0);
    // The combined command is inside -1 .. 1 (never NaN), so its product with the limit is
    // inside -limit .. limit already: held there, it would come back bit for bit.
    ch.command_deg = -ch.combined_command * limit;
    ControlSurfaces& s = *ch.surfaces;
    if (primary_hydraulics) {
        ch.aileron.target = ch.command_deg;
        ch.aileron.update(dt);
        s.aileron_norm = ch.aileron.current / kAileronMaxDeg;
    }
    PublishNumber(ch.calls, ch.indication_handle, ch.combined_command);
    SetCockpitArg(ch.calls, kRollStickArg, static_cast<float>(ch.combined_command));
    SetCockpitArg(ch.calls, kRollTrimArg, static_cast<float>(ch.trim));
    SetExternalArg(ch.calls, kAileronArg, static_cast<float>(s.aileron_norm));
    SetExternalArg(ch.calls, kAileronMirrorArg, static_cast<float>(-s.aileron_norm));
}

void UpdateYaw(YawChannel& ch, double dt, double yaw_input, double dc_voltage_b) {
    ch.rudder_trim = Clamp(
        ch.rudder_trim + static_cast<double>(ch.rudder_trim_switch) * kRudderTrimPerUpdate,
        -1.0, 1.0);
    // Washout filter e = 20 r - I with dI/dt = e: passes changes of the yaw rate and
    // washes out a steady rate with a time constant of 1 s (I tends to 20 r).
    ch.washout_i += dt * ch.washout_e;
    ch.washout_e = kWashoutGain * ch.state->r - ch.washout_i;
    double sideslip_term = -ch.sideslip_gain * ch.state->beta_deg;
    if (dc_voltage_b < kYawDamperMinVolts || !ch.yaw_damper_switch) {
        // The rudder trim acts only through the damper.
        ch.rudder_trim = 0.0;
        ch.washout_e = 0.0;
        sideslip_term = 0.0;
    }
    const double command =
        Clamp(yaw_input - ch.rudder_trim, -1.0, 1.0) * kRudderMaxDeg + sideslip_term +
        ch.washout_e;
    ch.rudder.target = command;
    ch.rudder.update(dt);
    ControlSurfaces& s = *ch.surfaces;
    s.rudder_norm = ch.rudder.current / kRudderMaxDeg;
    PublishNumber(ch.calls, ch.indication_handle, yaw_input);
    SetExternalArg(ch.calls, kRudderMirrorArg, static_cast<float>(-s.rudder_norm));
    SetExternalArg(ch.calls, kRudderArg, static_cast<float>(s.rudder_norm));
    SetCockpitArg(ch.calls, kRudderTrimArg, static_cast<float>(ch.rudder_trim));
    SetCockpitArg(ch.calls, kPedalArg, static_cast<float>(-yaw_input));
}

}  // namespace

PitchChannel::PitchChannel(const FlightState& s, ControlSurfaces& c)
    : host(BindHostServices()), state(&s), surfaces(&c) {
    indication_handle = RequestHandle(host, "ControlInd_PITCH");
}

RollChannel::RollChannel(const FlightState& s, ControlSurfaces& c)
    : host(BindHostServices()), state(&s), surfaces(&c) {
    indication_handle = RequestHandle(host, "ControlInd_ROLL");
}

YawChannel::YawChannel(const FlightState& s, ControlSurfaces& c)
    : host(BindHostServices()), state(&s), surfaces(&c) {
    indication_handle = RequestHandle(host, "ControlInd_PEDAL");
}

SpeedBrake::SpeedBrake(ControlSurfaces& c) : host(BindHostServices()), surfaces(&c) {}

Flaps::Flaps(ControlSurfaces& c) : host(BindHostServices()), surfaces(&c) {}

FlightControls::FlightControls(const LandingGear& g)
    : host(BindHostServices()),
      gear(&g),
      pitch(state, surfaces),
      roll(state, surfaces),
      yaw(state, surfaces),
      flaps(surfaces),
      speed_brake(surfaces) {}

void UpdateFlightControls(FlightControls& c, Global_Params& g, double dt,
                          bool primary_hydraulics, bool utility_hydraulics,
                          bool emergency_hydraulics, double eas_kt) {
    const bool gear_up = GearUp(*c.gear);
    UpdatePitch(c.pitch, dt, primary_hydraulics);
    UpdateRoll(c.roll, dt, primary_hydraulics, gear_up);
    UpdateYaw(c.yaw, dt, g.yaw_input, g.dc_voltage_b);
    UpdateSpeedBrake(c.speed_brake, g, dt, utility_hydraulics, eas_kt);
    UpdateFlaps(c.flaps, g, dt, utility_hydraulics, emergency_hydraulics);
}

void FlightControls::Start(std::optional<double> pitch_trim_deg) {
    if (pitch_trim_deg) pitch.trim_deg = *pitch_trim_deg;
    flaps.lever = 0.0f;
    flaps.mode = 1.0f;
}

void FlightControls::Release(Global_Params& g) {
    pitch.input = 0.0;
    roll.input = 0.0;
    g.yaw_input = 0.0;
    pitch.trim_deg = 0.0;
    roll.trim = 0.0;
    yaw.rudder_trim = 0.0;
    yaw.rudder_trim_switch = 0.0f;
    pitch.command_deg = 0.0;
    roll.command_deg = 0.0;
    yaw.washout_e = 0.0;
    yaw.washout_i = 0.0;
    speed_brake.switch_position = -1.0;
    speed_brake.held_target = 0.0;
    speed_brake.actuator.target = 0.0;
    speed_brake.actuator.current = 0.0;
}

}  // namespace kestrum
