/*
 * Drives the speed brake, flaps and slats, one step per call. Each update picks a target from a
 * switch or lever, hands it to an actuator when hydraulics allow, and divides the actuator's
 * position by its upper bound. That fraction goes to the shared ControlSurfaces and the external
 * arguments, and for the brake and flaps also sets flags. The speed brake actuator is stepped on
 * every call, whereas the flap and slat actuators stand still without supply and their last
 * fractions are sent again.
 */
#include "controls/high_lift.h"

#include "host_link/host_contract.h"

#include "host_link/global_params.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

constexpr double kSpeedBrakeHoldInKt = 340.0;   // above this a new extension is not taken
constexpr double kSpeedBrakeBlowBackKt = 380.0; // from this on the brake is driven in
constexpr double kEmergencyFlapDeg = 50.0;
constexpr double kSlatsOutDeg = 25.0;
constexpr double kHalfFlapsLow = 0.4;           // normalised band of flag 35
constexpr double kHalfFlapsHigh = 0.6;

constexpr int kSpeedBrakeArg = outside_arg::kSpeedBrake;
constexpr int kFlapFirstHalfArg = outside_arg::kFlapsFirstHalf;
constexpr int kFlapArgA = outside_arg::kFlapsA;
constexpr int kFlapArgB = outside_arg::kFlapsB;
constexpr int kSlatArgA = outside_arg::kSlatsA;
constexpr int kSlatArgB = outside_arg::kSlatsB;


// Position over the actuator's upper bound; an actuator without travel reads 0.
template <typename Limiter>
double Normalised(const Limiter& r) { return r.upper != 0.0 ? r.current / r.upper : 0.0; }

std::uint8_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

void UpdateSpeedBrake(SpeedBrake& sb, Global_Params& g, double dt, bool utility_hydraulics,
                      double eas_kt) {
    auto& act = sb.actuator;
    const double sw = sb.switch_position;
    // At 0 the target becomes the present position, so a brake caught halfway stops there. A value
    // other than 1, 0 or -1 keeps the earlier held_target.
    if (sw == 1.0) {
        sb.held_target = sb.full_extension;
    } else if (sw == -1.0) {
        sb.held_target = 0.0;
    } else if (sw == 0.0) {
        sb.held_target = act.current;
    }
    // Above 340 kt a switch at 1 leaves the actuator's target as it was, while hold and retract
    // still get through.
    if (utility_hydraulics && ((eas_kt <= kSpeedBrakeHoldInKt && sw == 1.0) || sw < 1.0))
        act.target = sb.held_target;
    // Has to come after the switch logic, which would otherwise overwrite the 0. After a blow-back
    // at 385 kt, slowing to 360 kt with the switch still at 1 keeps the target at 0; extension is
    // accepted again at 340 kt.
    if (eas_kt >= kSpeedBrakeBlowBackKt) act.target = 0.0;  // with or without hydraulics
    act.update(dt);

    ControlSurfaces& s = *sb.surfaces;
    s.speed_brake_norm = Normalised(act);
    SetExternalArg(sb.calls, kSpeedBrakeArg, static_cast<float>(s.speed_brake_norm));
    g.flags[kFlagSpeedBrakeOut] = Flag(s.speed_brake_norm > 0.0);
    g.flags[kFlagSpeedBrakeFull] = Flag(s.speed_brake_norm == 1.0);
}

void UpdateFlaps(Flaps& f, Global_Params& g, double dt, bool utility_hydraulics,
                 bool emergency_hydraulics) {
    const double lever = static_cast<double>(f.lever);
    // A mode other than 0 or 1 keeps the last flap_target.
    if (f.mode == 1.0f) {
        f.flap_target = lever * f.lever_scale;
    } else if (f.mode == 0.0f) {
        f.flap_target = kEmergencyFlapDeg;
    }
    ControlSurfaces& s = *f.surfaces;
    // Emergency mode can run the flaps on either supply.
    if (utility_hydraulics || (emergency_hydraulics && f.mode == 0.0f)) {
        f.flap_actuator.target = f.flap_target;
        f.flap_actuator.update(dt);
        s.flap_norm_copy = s.flap_norm = Normalised(f.flap_actuator);
    }
    SetExternalArg(f.calls, kFlapArgA, static_cast<float>(s.flap_norm_copy));
    SetExternalArg(f.calls, kFlapArgB, static_cast<float>(s.flap_norm));
    // Falls from 1 with the flaps up to 0 at half travel and beyond: a fraction of 0.25 gives 1 -
    // 0.5 = 0.5.
    SetExternalArg(f.calls, kFlapFirstHalfArg,
                   static_cast<float>(1.0 - Clamp(2.0 * s.flap_norm_copy, 0.0, 1.0)));
    g.flags[kFlagHalfFlaps] =
        Flag(s.flap_norm_copy >= kHalfFlapsLow && s.flap_norm_copy <= kHalfFlapsHigh);
    g.flags[kFlagFullFlaps] = Flag(s.flap_norm_copy == 1.0);

    // Any lever position off the up stop deploys the slats fully.
    f.slat_target = lever > 0.0 ? kSlatsOutDeg : 0.0;
    // The emergency supply does not move the slats, even in emergency mode.
    if (utility_hydraulics) {
        f.slat_actuator.target = f.slat_target;
        f.slat_actuator.update(dt);
        s.slat_norm = Normalised(f.slat_actuator);
    }
    SetExternalArg(f.calls, kSlatArgA, static_cast<float>(s.slat_norm));
    SetExternalArg(f.calls, kSlatArgB, static_cast<float>(s.slat_norm));
}

}  // namespace kestrum
