// The state-intake exports: they only store what the host hands in; the step derives the
// rest.
#include <cstring>

#include "frame/aircraft.h"
#include "host_link/host_contract.h"
#include "host_link/host_interface.h"
#include "host_link/global_params.h"

using kestrum::g_aircraft;

namespace {
constexpr double kDegPerRad = 57.29577951308232;
}  // namespace

KESTRUM_EXPORT void ed_fm_set_atmosphere(double h, double t, double a, double rho, double p,
                                         double wind_x, double wind_y, double wind_z) {
    (void)wind_y;
    kestrum::AirData& air = g_aircraft.air;
    air.altitude_m = h;
    air.altitude_ft = h * kestrum::kFeetPerMetre;
    air.oat_k = t;
    // Kelvin to Celsius: 288.15 K is stored as 15.
    air.oat_c = t - 273.15;
    air.density_kgm3 = rho;
    air.speed_of_sound_mps = a;
    air.ambient_pressure_pa = p;
    const kestrum::HostCalls& host = g_aircraft.services.calls;
    kestrum::PublishNumber(host, g_aircraft.handles.wind_x, wind_x);
    // The second published component is the host's z, not its y, which goes unused; swapping in
    // wind_y here would change what readers of this handle get.
    kestrum::PublishNumber(host, g_aircraft.handles.wind_y, wind_z);
}

// Only the moments of inertia are kept. ed_fm_change_mass subtracts them from its targets, so a
// stored ix of 10000 makes it ask for a delta of 247.
KESTRUM_EXPORT void ed_fm_set_current_mass_state(double mass, double cg_x, double cg_y,
                                                 double cg_z, double ix, double iy, double iz) {
    (void)mass, (void)cg_x, (void)cg_y, (void)cg_z;
    g_aircraft.mass.ix = ix;
    g_aircraft.mass.iy = iy;
    g_aircraft.mass.iz = iz;
}

// Only the world-axis velocity is kept; the body-axis export below supplies the attitude, rates
// and body velocity.
KESTRUM_EXPORT void ed_fm_set_current_state(double ax, double ay, double az, double vx,
                                            double vy, double vz, double px, double py,
                                            double pz, double omegadot_x, double omegadot_y,
                                            double omegadot_z, double omega_x, double omega_y,
                                            double omega_z, double quat_x, double quat_y,
                                            double quat_z, double quat_w) {
    (void)ax, (void)ay, (void)az, (void)px, (void)py, (void)pz;
    (void)omegadot_x, (void)omegadot_y, (void)omegadot_z;
    (void)omega_x, (void)omega_y, (void)omega_z, (void)quat_x, (void)quat_y, (void)quat_z,
        (void)quat_w;
    G_Params.world_vx = vx;
    G_Params.world_vy = vy;
    G_Params.world_vz = vz;
}

KESTRUM_EXPORT void ed_fm_set_current_state_body_axis(
    double ax, double ay, double az, double vx, double vy, double vz, double wind_vx,
    double wind_vy, double wind_vz, double omegadot_x, double omegadot_y, double omegadot_z,
    double omega_x, double omega_y, double omega_z, double yaw, double pitch, double roll,
    double angle_of_attack, double angle_of_slide) {
    (void)ax, (void)ay, (void)az, (void)omegadot_x, (void)omegadot_y, (void)omegadot_z;
    kestrum::AirData& air = g_aircraft.air;
    kestrum::Global_Params& g = G_Params;
    // The body velocity lives in two records; assigning both in one statement keeps them equal.
    air.body_vx = g.body_vx = vx;
    air.body_vy = g.body_vy = vy;
    air.body_vz = g.body_vz = vz;
    air.wind_x = wind_vx;
    air.wind_y = wind_vy;
    air.wind_z = wind_vz;
    // Motion relative to the air, component by component: a velocity of 200 with a wind of -10
    // along the same axis gives 210.
    air.airspeed_x = vx - wind_vx;
    air.airspeed_y = vy - wind_vy;
    air.airspeed_z = vz - wind_vz;
    kestrum::FlightState& state = g_aircraft.controls.state;
    state.p = omega_x;
    // The axes change order here: q comes from the host's z rate and r from its y rate with the
    // sign reversed, so an omega_y of 0.1 is stored as r = -0.1.
    state.q = omega_z;
    state.r = -omega_y;
    g.heading_rad = yaw;
    g.pitch_rad = pitch;
    g.roll_rad = roll;
    g.aoa_rad = angle_of_attack;
    g.aoa_deg = angle_of_attack * kDegPerRad;
    // Copied from the value converted just above, so both records hold the same angle; 0.1 rad is
    // about 5.73 degrees in each. This line has to stay after that conversion.
    state.aoa_deg = g.aoa_deg;
    state.beta_deg = angle_of_slide * kDegPerRad;
}

KESTRUM_EXPORT void ed_fm_set_surface(double h, double h_obj, unsigned surface_type,
                                      double normal_x, double normal_y, double normal_z) {
    // The two heights are stored apart, exactly as received, and nothing is combined here.
    kestrum::AirData& air = g_aircraft.air;
    air.surface_height_m = h;
    air.object_height_m = h_obj;
    air.surface_type = static_cast<int>(surface_type);
    air.surface_normal_x = normal_x;
    air.surface_normal_y = normal_y;
    air.surface_normal_z = normal_z;
}

// Of the host's per-leg record only the doubles at byte offsets 56 and 64 are read.
KESTRUM_EXPORT void ed_fm_suspension_feedback(int leg, const void* record) {
    // Without a record the leg keeps the compression from the last call.
    if (record == nullptr) return;
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    double compression;
    // The record arrives as untyped bytes, so the double is copied out rather than read through a
    // cast pointer, which would depend on alignment and aliasing. The copy happens before the leg
    // is checked, so the record must be readable even for an unknown leg.
    std::memcpy(&compression, bytes + kestrum::kStrutCompressionOffset, sizeof compression);
    kestrum::LandingGear& gear = g_aircraft.gear;
    switch (leg) {
        case kestrum::kNoseLeg:
            gear.nose.strut_compression = compression;
            break;
        case kestrum::kRightMainLeg:
            gear.right.strut_compression = compression;
            // Only the right main leg stores this second double; for the other legs it is not
            // read.
            std::memcpy(&g_aircraft.right_main_feedback, bytes + kestrum::kLegFeedbackOffset,
                        sizeof(double));
            break;
        case kestrum::kLeftMainLeg:
            gear.left.strut_compression = compression;
            break;
        // An unknown leg number changes no stored value.
        default:
            break;
    }
}
