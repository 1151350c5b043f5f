/*
 * Turns the step's velocity, attitude and height into head-up cue values and passes each to
 * PublishNumber under a handle obtained beforehand. The three updates don't depend on each other,
 * but the indexer also writes aoa_deg and aoa_units back to the shared parameters, so later
 * readers see its values.
 */
#include "avionics/flight_cues.h"

#include <cmath>

#include "host_link/global_params.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kIndexerRestSpeedMps = 5.0;    // below this and ...
constexpr double kIndexerRestFeedback = 5.0;    // ... this feedback, the aircraft is at rest
constexpr double kIndexerRestUnits = 8.0;
constexpr double kIndexerLowDeg = 8.0;          // below: units = aoa + 8
constexpr double kIndexerHighDeg = 9.0;         // above: units = aoa + 9
constexpr double kVelocityVectorMinSpeedMps = 0.1;  // no horizontal angle below

}  // namespace

Ccip::Ccip() : host(BindHostServices()) { ccip_handle = RequestHandle(host, "CCIP_V"); }

VelocityVector::VelocityVector() : host(BindHostServices()) {
    vertical_handle = RequestHandle(host, "VelVecVert");
    horizontal_handle = RequestHandle(host, "VelVecHorz");
}

void UpdateAoaIndexer(Global_Params& g, double right_main_feedback, const HostCalls& host,
                      void* units_aoa_handle) {
    double units;
    // The speed is signed, so rolling backwards also meets this half of the test.
    if (g.body_vx < kIndexerRestSpeedMps && right_main_feedback < kIndexerRestFeedback) {
        g.aoa_deg = 0.0;
        units = kIndexerRestUnits;
    } else {
        const double aoa = g.aoa_deg;
        if (aoa < kIndexerLowDeg) {
            units = aoa + 8.0;
        } else if (aoa >= kIndexerLowDeg && aoa <= kIndexerHighDeg) {
            // Twice the slope of the outer branches joins them without a step: 8 gives 16, 8.5
            // gives 17 and 9 gives 18.
            units = Clamp((aoa - 8.0) * 2.0 + 16.0, 16.0, 18.0);
        } else {
            units = aoa + 9.0;  // above 9, or not a number
        }
    }
    g.aoa_units = units;
    PublishNumber(host, units_aoa_handle, units);
}

void UpdateCcip(const Ccip& ccip, const Global_Params& g) {
    const double gravity = ccip.gravity_mps2;
    const double h = g.height_agl_m;
    const double vy = g.world_vy;
    const double psi = g.heading_rad;
    // Positive root of h + vy * t - gravity * t^2 / 2 = 0, with vy positive upwards: 490.3325 m
    // and no vertical speed give 10 s.
    const double t = (std::sqrt(vy * vy + 2.0 * gravity * h) + vy) / gravity;
    const SinCos turn = ccip.heading_turn(
        [](double x) { return SinCos{std::sin(x), std::cos(x)}; }, 2.0 * kPi - psi);
    // Ground speed along the heading: world_vx at heading 0, -world_vz at pi / 2.
    const double v = turn.sin * g.world_vz + turn.cos * g.world_vx;
    const double lead =
        ccip.depression([](double x) { return std::atan(x); }, t * v / h);
    // Turns the angle from straight down into one below the horizon, then takes off pitch: a lead
    // equal to the height gives -pi / 4 at zero pitch.
    const double angle = -(kPi / 2.0 - lead) - g.pitch_rad;
    PublishNumber(ccip.calls, ccip.ccip_handle, angle);
}

void UpdateVelocityVector(const VelocityVector& vv, const Global_Params& g) {
    const double vx = g.body_vx, vy = g.body_vy, vz = g.body_vz;
    const double s =
        vv.speed([](double x) { return std::pow(x, 0.5); }, vx * vx + vy * vy + vz * vz);
    const double vertical =
        vv.vertical_angle([](double y, double x) { return std::atan2(y, x); }, -vy, vx);
    // s includes vz, which keeps the ratio within asin's range; the threshold avoids dividing by
    // zero at rest.
    const double horizontal =
        s > kVelocityVectorMinSpeedMps
            ? vv.horizontal_angle([](double x) { return std::asin(x); }, vz / s)
            : 0.0;
    PublishNumber(vv.calls, vv.vertical_handle, -vertical);
    PublishNumber(vv.calls, vv.horizontal_handle, horizontal);
}

}  // namespace kestrum
