#include "aero/aero_model.h"

#include <cmath>

#include "aero/data/aero_axes.h"
#include "aero/data/alpha_coefficients.h"
#include "aero/data/control_derivatives.h"
#include "aero/data/pitch_rate_derivatives.h"
#include "aero/data/sideslip_coefficients.h"
#include "aero/data/tail_coefficients.h"
#include "aero/data/yaw_roll_rate_derivatives.h"
#include "controls/flight_controls.h"
#include "flight_state/air_data.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

// Reference geometry.
constexpr double kRefAreaM2 = 16.689;
constexpr double kRefChordM = 1.880362;  // pitch rates and pitching moment
constexpr double kRefSpanM = 9.398;      // roll and yaw rates, rolling and yawing moments
constexpr double kTailAreaM2 = 4.43;
constexpr double kGearLegDragM2 = 0.26;     // per leg at full extension
constexpr double kSpeedBrakeDragM2 = 0.7;   // per panel at full extension

constexpr BodyVector kNoseGearPoint{3.78, -1.3, 0.0};
constexpr BodyVector kLeftMainGearPoint{-0.05, -1.2, -1.88};
constexpr BodyVector kRightMainGearPoint{-0.05, -1.2, 1.88};
constexpr BodyVector kLeftSpeedBrakePoint{-3.5, 0.0, -0.68};
constexpr BodyVector kRightSpeedBrakePoint{-3.5, 0.0, 0.68};
constexpr BodyVector kTailPoint{-4.6, 0.3, 0.0};
constexpr BodyVector kMainForcePoint{0.0, 0.0, 0.0};

// The clamps of the table inputs are the ranges of the axes, so these lookups never leave
// their tables.
constexpr double kAlphaMinDeg = -20.0, kAlphaMaxDeg = 90.0;
constexpr double kBetaMinDeg = -30.0, kBetaMaxDeg = 30.0;

// The axes the shared searches walk, checked ascending when this file compiles.
constexpr AscendingAxis kAlphaAxis = CheckedAxis(aero_data::kAlphaDeg);
constexpr AscendingAxis kBetaAxis = CheckedAxis(aero_data::kBetaDeg);
constexpr AscendingAxis kTailAxis = CheckedAxis(aero_data::kTailAngleDeg);

constexpr double kBuffetMax = 0.9;
constexpr double kSpeedBrakePitchPerUnit = 0.04;
constexpr double kIndicationLagPerS = 4.0;  // 1 / (0.25 s time constant)
constexpr double kFlapLiftPerUnit = 0.7;
constexpr double kFlapDragPerUnit = 0.14;
constexpr double kSlatAxialPerUnit = 0.02;
constexpr double kSlatDownPerUnit = 0.25;

// The straight line through (x0, y0) and (x1, y1), limited to the interval between y0 and y1.
double Ramp(double x, double x0, double y0, double x1, double y1) {
    const double y = y0 + (x - x0) / (x1 - x0) * (y1 - y0);
    return Clamp(y, Fmin(y0, y1), Fmax(y0, y1));
}

// Inlined at each of the seven calls, so that the list's bounds are read once for all.
[[gnu::always_inline]] inline void Append(AeroModel& m, double fx, double fy, double fz,
                                          const BodyVector& at) {
    m.forces.push(ForceRecord{fx, fy, fz, at.x, at.y, at.z});
}

template <typename Values>
void BuildAlphaTable(LookupTable& t, const Values& values) {
    using namespace aero_data;
    BuildTable(t, values.data(), {{kAlphaDeg, kAlphaCount}});
}

template <typename Values>
void BuildAlphaBetaTable(LookupTable& t, const Values& values) {
    using namespace aero_data;
    BuildTable(t, values.data(), {{kAlphaDeg, kAlphaCount}, {kBetaDeg, kBetaCount}});
}

template <typename Values>
void BuildTailTable(LookupTable& t, const Values& values) {
    using namespace aero_data;
    BuildTable(t, values.data(), {{kTailAngleDeg, kTailAngleCount}});
}

// The lookup groups: every table with the result it gives, one search per axis for all.
auto AlphaGroup(AeroTables& t, AeroTableResults& r) {
    return [&t, &r](auto&& f) __attribute__((always_inline)) {
        f(t.drag_alpha, r.alpha[kAtDragAlpha]);
        f(t.lift_alpha, r.alpha[kAtLiftAlpha]);
        f(t.pitch_alpha, r.alpha[kAtPitchAlpha]);
        f(t.axial_q, r.alpha[kAtAxialQ]);
        f(t.down_q, r.alpha[kAtDownQ]);
        f(t.pitch_q, r.alpha[kAtPitchQ]);
        f(t.side_r, r.alpha[kAtSideR]);
        f(t.yaw_r, r.alpha[kAtYawR]);
        f(t.roll_r, r.alpha[kAtRollR]);
        f(t.side_p, r.alpha[kAtSideP]);
        f(t.yaw_p, r.alpha[kAtYawP]);
        f(t.roll_p, r.alpha[kAtRollP]);
        f(t.side_aileron, r.alpha[kAtSideAileron]);
        f(t.yaw_aileron, r.alpha[kAtYawAileron]);
        f(t.roll_aileron, r.alpha[kAtRollAileron]);
        f(t.side_rudder, r.alpha[kAtSideRudder]);
        f(t.yaw_rudder, r.alpha[kAtYawRudder]);
        f(t.roll_rudder, r.alpha[kAtRollRudder]);
    };
}

auto AlphaBetaGroup(AeroTables& t, AeroTableResults& r) {
    return [&t, &r](auto&& f) __attribute__((always_inline)) {
        f(t.side_beta, r.side_beta);
        f(t.yaw_beta, r.yaw_beta);
        f(t.roll_beta, r.roll_beta);
    };
}

auto TailGroup(AeroModel& m) {
    return [&m](auto&& f) __attribute__((always_inline)) {
        f(m.tables.tail_lift, m.tail_lift);
        f(m.tables.tail_drag, m.tail_drag);
    };
}

}  // namespace

AeroTables::AeroTables() {
    using namespace aero_data;
    BuildAlphaTable(drag_alpha, kDragAlpha);
    BuildAlphaTable(lift_alpha, kLiftAlpha);
    BuildAlphaTable(pitch_alpha, kPitchAlpha);
    BuildAlphaBetaTable(side_beta, kSideBeta);
    BuildAlphaBetaTable(yaw_beta, kYawBeta);
    BuildAlphaBetaTable(roll_beta, kRollBeta);
    BuildAlphaTable(axial_q, kAxialQ);
    BuildAlphaTable(down_q, kDownQ);
    BuildAlphaTable(pitch_q, kPitchQ);
    BuildAlphaTable(side_r, kSideR);
    BuildAlphaTable(yaw_r, kYawR);
    BuildAlphaTable(roll_r, kRollR);
    BuildAlphaTable(side_p, kSideP);
    BuildAlphaTable(yaw_p, kYawP);
    BuildAlphaTable(roll_p, kRollP);
    BuildAlphaTable(side_aileron, kSideAileron);
    BuildAlphaTable(yaw_aileron, kYawAileron);
    BuildAlphaTable(roll_aileron, kRollAileron);
    BuildAlphaTable(side_rudder, kSideRudder);
    BuildAlphaTable(yaw_rudder, kYawRudder);
    BuildAlphaTable(roll_rudder, kRollRudder);
    BuildTailTable(tail_lift, kTailLift);
    BuildTailTable(tail_drag, kTailDrag);
}

AeroTables::~AeroTables() {
    LookupTable* all[] = {&drag_alpha,   &lift_alpha,   &pitch_alpha, &side_beta,
                          &yaw_beta,     &roll_beta,    &axial_q,     &down_q,
                          &pitch_q,      &side_r,       &yaw_r,       &roll_r,
                          &side_p,       &yaw_p,        &roll_p,      &side_aileron,
                          &yaw_aileron,  &roll_aileron, &side_rudder, &yaw_rudder,
                          &roll_rudder,  &tail_lift,    &tail_drag};
    for (LookupTable* table : all) table->release();
}

// The tables are built (a member before these) when the groups are checked.
AeroModel::AeroModel(const AirData& a)
    : air(&a),
      alpha_group_fits(OneAxisGroupFits(kAlphaAxis, AlphaGroup(tables, results)) &&
                       alpha_rows.Build(AlphaGroup(tables, results))),
      alpha_beta_group_fits(
          TwoAxisGroupFits(kAlphaAxis, kBetaAxis, AlphaBetaGroup(tables, results))),
      tail_group_fits(OneAxisGroupFits(kTailAxis, TailGroup(*this))) {}

AeroModel::~AeroModel() = default;

void UpdateAeroCoefficients(AeroModel& m, const FlightState& state, const AeroAngles& angles,
                            bool on_ground) {
    // 1. Angle-of-attack buffet: ramp(u; 22 -> 0, 26 -> 0.9), none on the ground.
    m.shake_amplitude =
        on_ground ? 0.0 : Clamp((angles.aoa_units - 22.0) * 0.25 * kBuffetMax, 0.0, kBuffetMax);
    // 2. Table inputs.
    const double a = Clamp(angles.aoa_deg, kAlphaMinDeg, kAlphaMaxDeg);
    const double bb = Clamp(state.beta_deg, kBetaMinDeg, kBetaMaxDeg);
    const double ab[2] = {a, bb};
    // 3. The 21 lookups: one search per axis, shared by every table on it. The same inputs
    //    as last time give the same results and leave the tables as they are.
    if (m.results_inputs.Unchanged(a, bb)) return;
    AeroTables& t = m.tables;
    const AxisHit ha = FindOnAxis(kAlphaAxis, a, t.drag_alpha.hint(0));
    LookupOneAxisGroupRows(kAlphaAxis, m.alpha_group_fits, m.alpha_rows, ha, a, m.results.alpha,
                           AlphaGroup(t, m.results));
    const AxisHit hb = FindOnAxis(kBetaAxis, bb, t.side_beta.hint(1));
    LookupTwoAxisGroup(kAlphaAxis, kBetaAxis, m.alpha_beta_group_fits, ha, hb, ab,
                       AlphaBetaGroup(t, m.results));
}

void BuildAeroForces(AeroModel& m, const ControlSurfaces& surfaces, const FlightState& state,
                     const AeroAngles& angles, const GearLegPositions& legs, double dt) {
    const AirData& air = *m.air;
    const double q_pa = air.dynamic_pressure_pa;
    const double v = air.tas_mps;
    const double mach = air.mach;
    const double u = angles.aoa_units;
    const double sb = surfaces.speed_brake_norm;
    const AeroTableResults& r = m.results;

    // 1. Rate factors; at rest the rate terms drop out.
    const double kc = (2.0 * v != 0.0) ? kRefChordM / (2.0 * v) : 0.0;
    const double kb = (2.0 * v != 0.0) ? kRefSpanM / (2.0 * v) : 0.0;

    // 2. Gear-leg drag.
    Append(m, legs.nose * -kGearLegDragM2 * q_pa, 0.0, 0.0, kNoseGearPoint);
    Append(m, legs.left * -kGearLegDragM2 * q_pa, 0.0, 0.0, kLeftMainGearPoint);
    Append(m, legs.right * -kGearLegDragM2 * q_pa, 0.0, 0.0, kRightMainGearPoint);
    // 3. Speed-brake drag.
    Append(m, sb * -kSpeedBrakeDragM2 * q_pa, 0.0, 0.0, kLeftSpeedBrakePoint);
    Append(m, sb * -kSpeedBrakeDragM2 * q_pa, 0.0, 0.0, kRightSpeedBrakePoint);
    // 4. Speed-brake pitch increment.
    m.speed_brake_pitch_increment = kSpeedBrakePitchPerUnit * sb;
    // 5. Speed-brake buffet, on the ground as well.
    m.shake_amplitude += Ramp(q_pa, 6000.0, 0.0, 18000.0, 0.1) * sb;
    // 6. Lagged indication.
    m.filtered_indication =
        (u - m.filtered_indication) * kIndicationLagPerS * dt + m.filtered_indication;
    // 7. Stall pitch increment from the lagged indication.
    m.stall_pitch_increment = Ramp(m.filtered_indication, 21.0, 0.0, 26.0, -0.2);

    // 8. Tail: its angle is the unclamped angle of attack less the stabilator deflection;
    //    wind-axis lift and drag rotated into the body frame by the true angle of attack.
    const double alpha = angles.aoa_rad;
    const SinCos rot =
        m.tail_rotation([](double x) { return SinCos{std::sin(x), std::cos(x)}; }, alpha);
    const double cos_a = rot.cos;
    const double sin_a = rot.sin;
    const double tail_deg = angles.aoa_deg - surfaces.stabilator_deg;
    if (!m.tail_inputs.Unchanged(tail_deg)) {
        const AxisHit ht = FindOnAxis(kTailAxis, tail_deg, m.tables.tail_lift.hint(0));
        LookupOneAxisGroup(kTailAxis, m.tail_group_fits, ht, tail_deg, TailGroup(m));
    }
    const double clt = m.tail_lift;
    const double cdt = m.tail_drag;
    const double qt = q_pa * kTailAreaM2;
    Append(m, -(cos_a * cdt - sin_a * clt) * qt, (sin_a * cdt + cos_a * clt) * qt, 0.0,
           kTailPoint);

    // 9. Flap increments in body axes; DY points down, so added lift makes it negative.
    const double f = surfaces.flap_norm;
    const double dx = -(cos_a * kFlapDragPerUnit * f - sin_a * kFlapLiftPerUnit * f);
    const double dy = -(sin_a * kFlapDragPerUnit * f + cos_a * kFlapLiftPerUnit * f);

    // 10. Drag with the transonic rise, lift.
    const double cd = Ramp(mach, 0.8, 1.0, 0.85, 1.6) * r.drag_alpha();
    const double cl = r.lift_alpha();

    // 11-12. Pitch-rate and slat terms; the slat terms enter unrotated.
    const double s = surfaces.slat_norm;
    m.CA = kc * r.axial_q() * state.q + kSlatAxialPerUnit * s + dx;
    m.CB = kc * r.down_q() * state.q + kSlatDownPerUnit * s + dy;

    // 13. Pitch damping grows with equivalent airspeed; Mach tuck.
    const double kq = Ramp(air.eas_kt, 150.0, 1.5, 300.0, 2.5);
    const double tuck = Ramp(mach, 0.82, 0.0, 0.90, -0.06);

    // 14-17. Moment and side-force coefficients.
    const double da = surfaces.aileron_norm;
    const double dr = surfaces.rudder_norm;
    const double p = state.p;
    const double yaw_rate = state.r;
    m.Cm = kc * r.pitch_q() * state.q * kq + r.pitch_alpha() + m.stall_pitch_increment +
           m.speed_brake_pitch_increment + tuck;
    m.CY = r.side_beta + r.side_aileron() * da + r.side_rudder() * dr +
           kb * r.side_r() * yaw_rate + kb * r.side_p() * p;
    m.Cn = r.yaw_beta + r.yaw_aileron() * da + r.yaw_rudder() * dr +
           kb * r.yaw_r() * yaw_rate + kb * r.yaw_p() * p;
    m.Cl = r.roll_beta + r.roll_aileron() * da + r.roll_rudder() * dr +
           kb * r.roll_r() * yaw_rate + kb * r.roll_p() * p;

    // 18. Main force, wind-axis drag and lift rotated into the body frame.
    const double qs = q_pa * kRefAreaM2;
    Append(m, -((cos_a * cd - sin_a * cl) - m.CA) * qs, ((cos_a * cl + sin_a * cd) - m.CB) * qs,
           qs * m.CY, kMainForcePoint);

    // 19. Moment.
    m.moment = BodyVector{qs * m.Cl * kRefSpanM, -(qs * m.Cn * kRefSpanM),
                          qs * m.Cm * kRefChordM};
}

}  // namespace kestrum
