// The read-back exports: forces, moment, parameters by index, animation arguments, fuel,
// mass, damage, repair and release.
#include "avionics/device_links.h"
#include "plugin/aircraft.h"
#include "plugin/export.h"
#include "plugin/global_params.h"

using kestrum::g_aircraft;

namespace {

// Inertia targets the model asks the host to hold, kg m^2.
constexpr double kTargetIx = 10247.0;
constexpr double kTargetIy = 28268.8;
constexpr double kTargetIz = 30032.72;

bool AnyStrutCompressed() { return g_aircraft.gear.AnyStrutCompressed(); }

// Drops the write when the host passes no array or one too short for the index, so callers can
// list their arguments without checking the size first. With size 500, index 1000 is skipped and
// index 85 is written.
void SetArg(float* args, int size, int index, double value) {
    if (args != nullptr && index < size) args[index] = static_cast<float>(value);
}

}  // namespace

// Hands over one force per call, and true means another call may have more. With one thrust entry
// and three aerodynamic records waiting, four calls return true and the fifth returns false.
KESTRUM_EXPORT bool ed_fm_add_local_force_component(double& x, double& y, double& z,
                                                    double& pos_x, double& pos_y,
                                                    double& pos_z) {
    kestrum::EngineCore& core = g_aircraft.engine.core;
    if (!core.thrust_list.empty()) {
        // Copied before the pop, which takes the entry off the list so that the next call moves
        // on.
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
    // Reached once the thrust list is empty. Records leave from the back, so the last one added
    // goes out first.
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
    // Both lists are empty here, and the six outputs keep whatever the caller had in them.
    return false;
}

// Reading does not clear the moment, so repeated calls between steps give the same values. For
// event 2 the z part already includes the 120000 that SimulationEvents took off.
KESTRUM_EXPORT void ed_fm_add_local_moment(double& x, double& y, double& z) {
    const kestrum::BodyVector& m = g_aircraft.aero.moment;
    x = m.x;
    y = m.y;
    z = m.z;
}

// Leaves its outputs untouched; ed_fm_add_local_force_component hands out the forces, and filling
// them here as well would count them twice.
KESTRUM_EXPORT void ed_fm_add_local_force(double& x, double& y, double& z, double& pos_x,
                                          double& pos_y, double& pos_z) {
    (void)x, (void)y, (void)z, (void)pos_x, (void)pos_y, (void)pos_z;
}

KESTRUM_EXPORT double ed_fm_get_shake_amplitude() { return g_aircraft.aero.shake_amplitude; }

// Speeds are held in percent and several indices want a fraction, hence the divisions by 100: a
// speed of 65 is answered as 0.65. An index without a case gets 0.
KESTRUM_EXPORT double ed_fm_get_param(unsigned index) {
    const kestrum::Starter& starter = g_aircraft.engine.starter;
    const kestrum::EngineCore& core = g_aircraft.engine.core;
    const kestrum::LandingGear& gear = g_aircraft.gear;
    const kestrum::ControlSurfaces& surfaces = g_aircraft.controls.surfaces;
    const kestrum::FuelRecord& fuel = g_aircraft.fuel;
    const double n = core.speed;
    const double s = starter.speed;
    switch (index) {
        case 1: case 3: return s / 100.0;
        case 2: case 17: case 117: return s;
        case 12: case 13: return 1.0;
        case 14: return starter.fuel_flow;
        case 100: case 102: case 103: case 105: case 107: return n / 100.0;
        case 101: return core.n1 / 100.0;
        // Scales percent to 32000 at full speed, so 50 percent gives 16000.
        case 104: case 106: return n / 100.0 * 32000.0;
        case 112: return core.egt_c;
        case 113: case 114: return core.fuel_flow;
        case 115: return core.fuel_flow > 0.0 ? 1.0 : 0.0;
        case 2002: return gear.nose.position;
        // Steering is reported with its sign reversed, and reads zero while no strut is
        // compressed.
        case 2005: return AnyStrutCompressed() ? -gear.steering_angle : 0.0;
        case 2011: return gear.left.effective_brake;
        case 2012: case 2013: case 2014: return gear.left.position;
        case 2021: return gear.right.effective_brake;
        case 2022: case 2023: case 2024: return gear.right.position;
        case 2102: return g_aircraft.bleed.pressure_pa;
        case 2119: case 2120: return fuel.internal_kg;
        case 2121: return fuel.Low() ? 1.0 : 0.0;
        case 2122: return static_cast<double>(gear.flag45_switch);
        case 2124: case 2128: return 1.0;
        case 2131: return g_aircraft.cabin.differential_pressure_pa;
        case 10004: return surfaces.stabilator_norm;
        case 10005: return surfaces.aileron_norm;
        case 10006: return surfaces.rudder_norm;
        default: return 0.0;
    }
}

// The first three arguments are written by every instance. Those from 1000 up are written by the
// master alone; Role on the other instances reads such values back, so scale and meaning must
// match on both sides.
KESTRUM_EXPORT void ed_fm_set_draw_args_v2(float* args, int size) {
    const kestrum::Aircraft& a = g_aircraft;
    SetArg(args, size, 25, a.positioner.position);
    SetArg(args, size, 38, a.damage_canopy.CanopyPosition());
    SetArg(args, size, 85, a.gear.launch_bar_position);
    if (!a.fm_master) return;
    // What the other instances of a multiplayer game copy back at the start of their step.
    SetArg(args, size, 1000, a.controls.pitch.input);
    SetArg(args, size, 1001, a.controls.roll.input);
    SetArg(args, size, 1002, G_Params.yaw_input);
    // Sent as a fraction; Role multiplies by 100 again, so a throttle of 80 travels as 0.8.
    SetArg(args, size, 1003, a.engine.core.throttle / 100.0);
    SetArg(args, size, 1004, a.damage_canopy.canopy_switch ? 1.0 : 0.0);
    SetArg(args, size, 1005, a.positioner.positioner_switch ? 1.0 : 0.0);
    SetArg(args, size, 1006, a.gear.gear_handle);
    SetArg(args, size, 1007, static_cast<double>(a.controls.flaps.lever));
}

KESTRUM_EXPORT void ed_fm_set_fc3_cockpit_draw_args_v2(float* args, int size) {
    const kestrum::Aircraft& a = g_aircraft;
    SetArg(args, size, 1, a.damage_canopy.CanopyPosition());
    SetArg(args, size, 306, a.controls.surfaces.stabilator_norm);
    // A cabin altitude of 15240 m is full scale, so 7620 m gives 0.5.
    SetArg(args, size, 313, a.cabin.cabin_altitude_m / 15240.0);
    // The master stops here. Elsewhere the positioner switch, gear handle and flap lever are taken
    // from the outside-model arguments the master wrote.
    if (a.fm_master) return;
    const kestrum::HostServices& host = a.services.host;
    SetArg(args, size, 8, static_cast<double>(kestrum::GetExternalArg(host, 1005)));
    SetArg(args, size, 6, static_cast<double>(kestrum::GetExternalArg(host, 1006)));
    SetArg(args, size, 7, static_cast<double>(kestrum::GetExternalArg(host, 1007)));
}

KESTRUM_EXPORT double ed_fm_get_internal_fuel() { return g_aircraft.fuel.internal_kg; }

KESTRUM_EXPORT void ed_fm_set_internal_fuel(double fuel) {
    kestrum::FuelRecord& f = g_aircraft.fuel;
    f.internal_kg = fuel > f.capacity_kg ? f.capacity_kg : fuel;
}

KESTRUM_EXPORT void ed_fm_refueling_add_fuel(double fuel) {
    kestrum::FuelRecord& f = g_aircraft.fuel;
    // Compares with the room left, not with the sum. With a capacity of 5000 and 4800 aboard, 300
    // exceeds the 200 left and the tank ends at exactly 5000.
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
    // Differences to the targets, not totals: a current ix of 10000 gives 247.
    delta_ix = kTargetIx - m.ix;
    delta_iy = kTargetIy - m.iy;
    delta_iz = kTargetIz - m.iz;
    // Cleared once applied, or the next call would subtract the same mass again.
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
    // With every element back at zero, ed_fm_need_to_be_repaired answers false until
    // ed_fm_on_damage stores a positive value.
    for (double& d : dc.damage) d = 0.0;
    dc.canopy.target = dc.canopy.lower;
    dc.canopy.active = 1;
}

KESTRUM_EXPORT void ed_fm_set_immortal(bool on) {
    g_aircraft.damage_canopy.immortal = on ? 1 : 0;
}

KESTRUM_EXPORT void ed_fm_release() {
    kestrum::Aircraft& a = g_aircraft;
    kestrum::FlightControls& c = a.controls;
    c.pitch.input = 0.0;
    c.roll.input = 0.0;
    G_Params.yaw_input = 0.0;
    c.pitch.trim_deg = 0.0;
    c.roll.trim = 0.0;
    c.yaw.rudder_trim = 0.0;
    c.yaw.rudder_trim_switch = 0.0f;
    c.pitch.command_deg = 0.0;
    c.roll.command_deg = 0.0;
    c.yaw.washout_e = 0.0;
    c.yaw.washout_i = 0.0;
    kestrum::SpeedBrake& sb = c.speed_brake;
    sb.switch_position = -1.0;
    sb.held_target = 0.0;
    sb.actuator.target = 0.0;
    // Target and position are zeroed together; with the target alone the brake would still have to
    // travel back from its old position.
    sb.actuator.current = 0.0;
    a.engine.core.throttle = 0.0;
    a.warnings.ClearLatches();
    a.mass_change = 0.0;
    kestrum::DestroyDeviceLinks();
}
