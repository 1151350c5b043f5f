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

void Append(AeroModel& m, double fx, double fy, double fz, const BodyVector& at) {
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

}  // namespace

AeroModel::AeroModel(const AirData& a) : air(&a) {
    using namespace aero_data;
    AeroTables& t = tables;
    BuildAlphaTable(t.drag_alpha, kDragAlpha);
    BuildAlphaTable(t.lift_alpha, kLiftAlpha);
    BuildAlphaTable(t.pitch_alpha, kPitchAlpha);
    BuildAlphaBetaTable(t.side_beta, kSideBeta);
    BuildAlphaBetaTable(t.yaw_beta, kYawBeta);
    BuildAlphaBetaTable(t.roll_beta, kRollBeta);
    BuildAlphaTable(t.axial_q, kAxialQ);
    BuildAlphaTable(t.down_q, kDownQ);
    BuildAlphaTable(t.pitch_q, kPitchQ);
    BuildAlphaTable(t.side_r, kSideR);
    BuildAlphaTable(t.yaw_r, kYawR);
    BuildAlphaTable(t.roll_r, kRollR);
    BuildAlphaTable(t.side_p, kSideP);
    BuildAlphaTable(t.yaw_p, kYawP);
    BuildAlphaTable(t.roll_p, kRollP);
    BuildAlphaTable(t.side_aileron, kSideAileron);
    BuildAlphaTable(t.yaw_aileron, kYawAileron);
    BuildAlphaTable(t.roll_aileron, kRollAileron);
    BuildAlphaTable(t.side_rudder, kSideRudder);
    BuildAlphaTable(t.yaw_rudder, kYawRudder);
    BuildAlphaTable(t.roll_rudder, kRollRudder);
    BuildTailTable(t.tail_lift, kTailLift);
    BuildTailTable(t.tail_drag, kTailDrag);
}

AeroModel::~AeroModel() {
    AeroTables& t = tables;
    LookupTable* all[] = {&t.drag_alpha,   &t.lift_alpha,   &t.pitch_alpha, &t.side_beta,
                          &t.yaw_beta,     &t.roll_beta,    &t.axial_q,     &t.down_q,
                          &t.pitch_q,      &t.side_r,       &t.yaw_r,       &t.roll_r,
                          &t.side_p,       &t.yaw_p,        &t.roll_p,      &t.side_aileron,
                          &t.yaw_aileron,  &t.roll_aileron, &t.side_rudder, &t.yaw_rudder,
                          &t.roll_rudder,  &t.tail_lift,    &t.tail_drag};
    for (LookupTable* table : all) table->release();
}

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
    AeroTableResults& r = m.results;
    const AxisHit ha = FindOnAxis(kAlphaAxis, a, t.drag_alpha.bracket_indices[0][0]);
    const AxisHit hb = FindOnAxis(kBetaAxis, bb, t.side_beta.bracket_indices[1][0]);
    r.drag_alpha = t.drag_alpha.lookup1(ha, a);
    r.lift_alpha = t.lift_alpha.lookup1(ha, a);
    r.pitch_alpha = t.pitch_alpha.lookup1(ha, a);
    r.side_beta = t.side_beta.lookup2(ha, hb, ab);
    r.yaw_beta = t.yaw_beta.lookup2(ha, hb, ab);
    r.roll_beta = t.roll_beta.lookup2(ha, hb, ab);
    r.axial_q = t.axial_q.lookup1(ha, a);
    r.down_q = t.down_q.lookup1(ha, a);
    r.pitch_q = t.pitch_q.lookup1(ha, a);
    r.side_r = t.side_r.lookup1(ha, a);
    r.yaw_r = t.yaw_r.lookup1(ha, a);
    r.roll_r = t.roll_r.lookup1(ha, a);
    r.side_p = t.side_p.lookup1(ha, a);
    r.yaw_p = t.yaw_p.lookup1(ha, a);
    r.roll_p = t.roll_p.lookup1(ha, a);
    r.side_aileron = t.side_aileron.lookup1(ha, a);
    r.yaw_aileron = t.yaw_aileron.lookup1(ha, a);
    r.roll_aileron = t.roll_aileron.lookup1(ha, a);
    r.side_rudder = t.side_rudder.lookup1(ha, a);
    r.yaw_rudder = t.yaw_rudder.lookup1(ha, a);
    r.roll_rudder = t.roll_rudder.lookup1(ha, a);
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
        const AxisHit ht =
            FindOnAxis(kTailAxis, tail_deg, m.tables.tail_lift.bracket_indices[0][0]);
        m.tail_lift = m.tables.tail_lift.lookup1(ht, tail_deg);
        m.tail_drag = m.tables.tail_drag.lookup1(ht, tail_deg);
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
    const double cd = Ramp(mach, 0.8, 1.0, 0.85, 1.6) * r.drag_alpha;
    const double cl = r.lift_alpha;

    // 11-12. Pitch-rate and slat terms; the slat terms enter unrotated.
    const double s = surfaces.slat_norm;
    m.CA = kc * r.axial_q * state.q + kSlatAxialPerUnit * s + dx;
    m.CB = kc * r.down_q * state.q + kSlatDownPerUnit * s + dy;

    // 13. Pitch damping grows with equivalent airspeed; Mach tuck.
    const double kq = Ramp(air.eas_kt, 150.0, 1.5, 300.0, 2.5);
    const double tuck = Ramp(mach, 0.82, 0.0, 0.90, -0.06);

    // 14-17. Moment and side-force coefficients.
    const double da = surfaces.aileron_norm;
    const double dr = surfaces.rudder_norm;
    const double p = state.p;
    const double yaw_rate = state.r;
    m.Cm = kc * r.pitch_q * state.q * kq + r.pitch_alpha + m.stall_pitch_increment +
           m.speed_brake_pitch_increment + tuck;
    m.CY = r.side_beta + r.side_aileron * da + r.side_rudder * dr + kb * r.side_r * yaw_rate +
           kb * r.side_p * p;
    m.Cn = r.yaw_beta + r.yaw_aileron * da + r.yaw_rudder * dr + kb * r.yaw_r * yaw_rate +
           kb * r.yaw_p * p;
    m.Cl = r.roll_beta + r.roll_aileron * da + r.roll_rudder * dr + kb * r.roll_r * yaw_rate +
           kb * r.roll_p * p;

    // 18. Main force, wind-axis drag and lift rotated into the body frame.
    const double qs = q_pa * kRefAreaM2;
    Append(m, -((cos_a * cd - sin_a * cl) - m.CA) * qs, ((cos_a * cl + sin_a * cd) - m.CB) * qs,
           qs * m.CY, kMainForcePoint);

    // 19. Moment.
    m.moment = BodyVector{qs * m.Cl * kRefSpanM, -(qs * m.Cn * kRefSpanM),
                          qs * m.Cm * kRefChordM};
}

}  // namespace kestrum
