// The read-back exports: forces, moment, parameters by index, animation arguments, fuel,
// mass, damage, repair and release.
#include "avionics/device_links.h"
#include "frame/aircraft.h"
#include "host_link/host_contract.h"
#include "host_link/host_interface.h"
#include "host_link/global_params.h"

using kestrum::g_aircraft;
namespace param = kestrum::param;
namespace outside_arg = kestrum::outside_arg;
namespace cockpit_arg = kestrum::cockpit_arg;
namespace sync_arg = kestrum::sync_arg;

namespace {

// Inertia targets the model asks the host to hold, kg m^2.
constexpr double kTargetIx = 10247.0;
constexpr double kTargetIy = 28268.8;
constexpr double kTargetIz = 30032.72;

bool AnyStrutCompressed() { return g_aircraft.gear.AnyStrutCompressed(); }

void SetArg(float* args, int size, int index, double value) {
    if (args != nullptr && index < size) args[index] = static_cast<float>(value);
}

}  // namespace

KESTRUM_EXPORT bool ed_fm_add_local_force_component(double& x, double& y, double& z,
                                                    double& pos_x, double& pos_y,
                                                    double& pos_z) {
    kestrum::EngineCore& core = g_aircraft.engine.core;
    if (!core.thrust_list.empty()) {
        const kestrum::Vec3 thrust = core.thrust_list.back();
        core.thrust_list.pop();
        x = thrust.x;
        y = thrust.y;
        z = thrust.z;
        pos_x = core.thrust_point.x;
        pos_y = core.thrust_point.y;
        pos_z = core.thrust_point.z;
        return true;
    }
    kestrum::BoundedList<kestrum::ForceRecord>& forces = g_aircraft.aero.forces;
    if (!forces.empty()) {
        const kestrum::ForceRecord f = forces.back();
        forces.pop();
        x = f.force_x;
        y = f.force_y;
        z = f.force_z;
        pos_x = f.point_x;
        pos_y = f.point_y;
        pos_z = f.point_z;
        return true;
    }
    return false;
}

KESTRUM_EXPORT void ed_fm_add_local_moment(double& x, double& y, double& z) {
    const kestrum::BodyVector& m = g_aircraft.aero.moment;
    x = m.x;
    y = m.y;
    z = m.z;
}

KESTRUM_EXPORT void ed_fm_add_local_force(double& x, double& y, double& z, double& pos_x,
                                          double& pos_y, double& pos_z) {
    (void)x, (void)y, (void)z, (void)pos_x, (void)pos_y, (void)pos_z;
}

KESTRUM_EXPORT double ed_fm_get_shake_amplitude() { return g_aircraft.aero.shake_amplitude; }

KESTRUM_EXPORT double ed_fm_get_param(unsigned index) {
    const kestrum::Starter& starter = g_aircraft.engine.starter;
    const kestrum::EngineCore& core = g_aircraft.engine.core;
    const kestrum::LandingGear& gear = g_aircraft.gear;
    const kestrum::ControlSurfaces& surfaces = g_aircraft.controls.surfaces;
    const kestrum::FuelRecord& fuel = g_aircraft.fuel;
    const double n = core.speed;
    const double s = starter.speed;
    switch (index) {
        case param::kStarterRatio: case param::kStarterRatio3: return s / 100.0;
        case param::kStarterPct: case param::kStarterPct17: case param::kStarterPct117: return s;
        case param::kAlwaysOne12: case param::kAlwaysOne13: return 1.0;
        case param::kStarterFuelFlow: return starter.fuel_flow_kgps;
        case param::kEngineRatio: case param::kEngineRatio102: case param::kEngineRatio103:
        case param::kEngineRatio105: case param::kEngineRatio107: return n / 100.0;
        case param::kN1Ratio: return core.n1 / 100.0;
        case param::kEngineRpm: case param::kEngineRpm106: return n / 100.0 * 32000.0;
        case param::kEgt: return core.egt_c;
        case param::kFuelFlow: case param::kFuelFlow114: return core.fuel_flow_kgps;
        case param::kFuelFlowing: return core.fuel_flow_kgps > 0.0 ? 1.0 : 0.0;
        case param::kNoseLeg: return gear.nose.position;
        case param::kSteering: return AnyStrutCompressed() ? -gear.steering_angle : 0.0;
        case param::kLeftBrake: return gear.left.effective_brake;
        case param::kLeftLeg: case param::kLeftLeg2013: case param::kLeftLeg2014:
            return gear.left.position;
        case param::kRightBrake: return gear.right.effective_brake;
        case param::kRightLeg: case param::kRightLeg2023: case param::kRightLeg2024:
            return gear.right.position;
        case param::kBleedPressure: return g_aircraft.bleed.pressure_pa;
        case param::kInternalFuel: case param::kInternalFuel2120: return fuel.internal_kg;
        case param::kLowFuel: return fuel.Low() ? 1.0 : 0.0;
        case param::kFlag45Switch: return static_cast<double>(gear.flag45_switch);
        case param::kAlwaysOne2124: case param::kAlwaysOne2128: return 1.0;
        case param::kCabinDifferentialPressure: return g_aircraft.cabin.differential_pressure_pa;
        case param::kStabilator: return surfaces.stabilator_norm;
        case param::kAileron: return surfaces.aileron_norm;
        case param::kRudder: return surfaces.rudder_norm;
        default: return 0.0;
    }
}

KESTRUM_EXPORT void ed_fm_set_draw_args_v2(float* args, int size) {
    const kestrum::Aircraft& a = g_aircraft;
    SetArg(args, size, outside_arg::kPositioner, a.positioner.position);
    SetArg(args, size, outside_arg::kCanopy, a.damage_canopy.CanopyPosition());
    SetArg(args, size, outside_arg::kLaunchBar, a.gear.launch_bar_position);
    if (!a.fm_master) return;
    // What the other instances of a multiplayer game copy back at the start of their step.
    SetArg(args, size, sync_arg::kPitchInput, a.controls.pitch.input);
    SetArg(args, size, sync_arg::kRollInput, a.controls.roll.input);
    SetArg(args, size, sync_arg::kYawInput, G_Params.yaw_input);
    SetArg(args, size, sync_arg::kThrottle, a.engine.core.throttle / 100.0);
    SetArg(args, size, sync_arg::kCanopySwitch, a.damage_canopy.canopy_switch ? 1.0 : 0.0);
    SetArg(args, size, sync_arg::kPositionerSwitch, a.positioner.positioner_switch ? 1.0 : 0.0);
    SetArg(args, size, sync_arg::kGearHandle, a.gear.gear_handle);
    SetArg(args, size, sync_arg::kFlapLever, static_cast<double>(a.controls.flaps.lever));
}

KESTRUM_EXPORT void ed_fm_set_fc3_cockpit_draw_args_v2(float* args, int size) {
    const kestrum::Aircraft& a = g_aircraft;
    SetArg(args, size, cockpit_arg::kCanopy, a.damage_canopy.CanopyPosition());
    SetArg(args, size, cockpit_arg::kStabilator, a.controls.surfaces.stabilator_norm);
    SetArg(args, size, cockpit_arg::kCabinAltitude, a.cabin.cabin_altitude_m / 15240.0);
    if (a.fm_master) return;
    const kestrum::HostCalls& host = a.services.calls;
    SetArg(args, size, cockpit_arg::kSyncedPositioner,
           static_cast<double>(kestrum::GetExternalArg(host, sync_arg::kPositionerSwitch)));
    SetArg(args, size, cockpit_arg::kSyncedGearHandle,
           static_cast<double>(kestrum::GetExternalArg(host, sync_arg::kGearHandle)));
    SetArg(args, size, cockpit_arg::kSyncedFlapLever,
           static_cast<double>(kestrum::GetExternalArg(host, sync_arg::kFlapLever)));
}

KESTRUM_EXPORT double ed_fm_get_internal_fuel() { return g_aircraft.fuel.internal_kg; }

KESTRUM_EXPORT void ed_fm_set_internal_fuel(double fuel) {
    kestrum::FuelRecord& f = g_aircraft.fuel;
    f.internal_kg = fuel > f.capacity_kg ? f.capacity_kg : fuel;
}

KESTRUM_EXPORT void ed_fm_refueling_add_fuel(double fuel) {
    kestrum::FuelRecord& f = g_aircraft.fuel;
    f.internal_kg = fuel > f.capacity_kg - f.internal_kg ? f.capacity_kg : f.internal_kg + fuel;
}

KESTRUM_EXPORT double ed_fm_get_external_fuel() { return 0.0; }

KESTRUM_EXPORT void ed_fm_set_external_fuel(int station, double fuel, double x, double y,
                                            double z) {
    (void)station, (void)fuel, (void)x, (void)y, (void)z;
}

KESTRUM_EXPORT void ed_fm_unlimited_fuel(bool on) { g_aircraft.fuel.unlimited = on ? 1 : 0; }

KESTRUM_EXPORT bool ed_fm_change_mass(double& delta_mass, double& pos_x, double& pos_y,
                                      double& pos_z, double& delta_ix, double& delta_iy,
                                      double& delta_iz) {
    kestrum::Aircraft& a = g_aircraft;
    const kestrum::MassState& m = a.mass;
    if (a.mass_change == 0.0 && m.ix == kTargetIx && m.iy == kTargetIy && m.iz == kTargetIz)
        return false;
    delta_mass -= a.mass_change;
    pos_x = pos_y = pos_z = 0.0;
    delta_ix = kTargetIx - m.ix;
    delta_iy = kTargetIy - m.iy;
    delta_iz = kTargetIz - m.iz;
    a.mass_change = 0.0;
    return false;
}

KESTRUM_EXPORT void ed_fm_on_damage(int element, double integrity) {
    // Compared unsigned, so negative elements are ignored.
    const unsigned e = static_cast<unsigned>(element);
    if (e < static_cast<unsigned>(kestrum::kDamageElements))
        g_aircraft.damage_canopy.damage[e] = integrity;
}

KESTRUM_EXPORT bool ed_fm_need_to_be_repaired() {
    for (double d : g_aircraft.damage_canopy.damage)
        if (d > 0.0) return true;
    return false;
}

KESTRUM_EXPORT void ed_fm_repair() {
    kestrum::DamageCanopy& dc = g_aircraft.damage_canopy;
    for (double& d : dc.damage) d = 0.0;
    dc.canopy.target = dc.canopy.lower;
    dc.canopy.active = 1;
}

KESTRUM_EXPORT void ed_fm_set_immortal(bool on) {
    g_aircraft.damage_canopy.immortal = on ? 1 : 0;
}

KESTRUM_EXPORT void ed_fm_release() {
    kestrum::Aircraft& a = g_aircraft;
    a.controls.Release(G_Params);
    a.engine.Release();
    a.warnings.ClearLatches();
    a.mass_change = 0.0;
    kestrum::DestroyDeviceLinks();
}
