// The read-back exports: forces, moment, parameters by index, animation arguments, fuel,
// mass, damage, repair and release.
#include <cstdint>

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

// The two ways of filling the host's argument array: with every index of the export below
// its size (the usual case, one test for all), or testing each.
struct AllFit {
    float* args;
    void operator()(int index, double value) const { args[index] = static_cast<float>(value); }
};
struct EachTested {
    float* args;
    int size;
    void operator()(int index, double value) const {
        if (args != nullptr && index < size) args[index] = static_cast<float>(value);
    }
};

template <typename Set>
void OutsideArgs(const kestrum::Aircraft& a, Set set) {
    set(outside_arg::kPositioner, a.positioner.position);
    set(outside_arg::kCanopy, a.damage_canopy.CanopyPosition());
    set(outside_arg::kLaunchBar, a.gear.launch_bar_position);
    if (!a.fm_master) return;
    // What the other instances of a multiplayer game copy back at the start of their step.
    set(sync_arg::kPitchInput, a.controls.pitch.input);
    set(sync_arg::kRollInput, a.controls.roll.input);
    set(sync_arg::kYawInput, G_Params.yaw_input);
    set(sync_arg::kThrottle, a.engine.core.throttle / 100.0);
    set(sync_arg::kCanopySwitch, a.damage_canopy.canopy_switch ? 1.0 : 0.0);
    set(sync_arg::kPositionerSwitch, a.positioner.positioner_switch ? 1.0 : 0.0);
    set(sync_arg::kGearHandle, a.gear.gear_handle);
    set(sync_arg::kFlapLever, static_cast<double>(a.controls.flaps.lever));
}
constexpr int kLastOutsideArg = sync_arg::kLast;

// A non-master instance also reads the master's arguments from the host, whatever the
// array can take.
template <typename Set>
void CockpitArgs(const kestrum::Aircraft& a, Set set) {
    set(cockpit_arg::kCanopy, a.damage_canopy.CanopyPosition());
    set(cockpit_arg::kStabilator, a.controls.surfaces.stabilator_norm);
    set(cockpit_arg::kCabinAltitude, a.cabin.cabin_altitude_m / 15240.0);
    if (a.fm_master) return;
    const kestrum::HostCalls& host = a.services.calls;
    set(cockpit_arg::kSyncedPositioner,
        static_cast<double>(kestrum::GetExternalArg(host, sync_arg::kPositionerSwitch)));
    set(cockpit_arg::kSyncedGearHandle,
        static_cast<double>(kestrum::GetExternalArg(host, sync_arg::kGearHandle)));
    set(cockpit_arg::kSyncedFlapLever,
        static_cast<double>(kestrum::GetExternalArg(host, sync_arg::kFlapLever)));
}
constexpr int kLastCockpitArg = cockpit_arg::kCabinAltitude;

// Where each parameter index finds its answer: most answers are a value read where it
// lives, the others (null here) are worked out from one in ed_fm_get_param. The indices
// lie in three runs (engine, gear to cabin, surfaces); each run has a table of where its
// answers live, built at compile time, so that a read answer is a range test and two loads.
struct ParamSource {
    unsigned index;
    const double* value;  // null: worked out
};

constexpr double kOneValue = 1.0;
constexpr double kZeroValue = 0.0;  // every index of a run without an answer of its own

constexpr ParamSource kParamSources[] = {
    {param::kStarterRatio, nullptr},
    {param::kStarterRatio3, nullptr},
    {param::kStarterPct, &g_aircraft.engine.starter.speed},
    {param::kStarterPct17, &g_aircraft.engine.starter.speed},
    {param::kStarterPct117, &g_aircraft.engine.starter.speed},
    {param::kAlwaysOne12, &kOneValue},
    {param::kAlwaysOne13, &kOneValue},
    {param::kStarterFuelFlow, &g_aircraft.engine.starter.fuel_flow_kgps},
    {param::kEngineRatio, nullptr},
    {param::kEngineRatio102, nullptr},
    {param::kEngineRatio103, nullptr},
    {param::kEngineRatio105, nullptr},
    {param::kEngineRatio107, nullptr},
    {param::kN1Ratio, nullptr},
    {param::kEngineRpm, nullptr},
    {param::kEngineRpm106, nullptr},
    {param::kEgt, &g_aircraft.engine.core.egt_c},
    {param::kFuelFlow, &g_aircraft.engine.core.fuel_flow_kgps},
    {param::kFuelFlow114, &g_aircraft.engine.core.fuel_flow_kgps},
    {param::kFuelFlowing, nullptr},
    {param::kNoseLeg, &g_aircraft.gear.nose.position},
    {param::kSteering, nullptr},
    {param::kLeftBrake, &g_aircraft.gear.left.effective_brake},
    {param::kLeftLeg, &g_aircraft.gear.left.position},
    {param::kLeftLeg2013, &g_aircraft.gear.left.position},
    {param::kLeftLeg2014, &g_aircraft.gear.left.position},
    {param::kRightBrake, &g_aircraft.gear.right.effective_brake},
    {param::kRightLeg, &g_aircraft.gear.right.position},
    {param::kRightLeg2023, &g_aircraft.gear.right.position},
    {param::kRightLeg2024, &g_aircraft.gear.right.position},
    {param::kBleedPressure, &g_aircraft.bleed.pressure_pa},
    {param::kInternalFuel, &g_aircraft.fuel.internal_kg},
    {param::kInternalFuel2120, &g_aircraft.fuel.internal_kg},
    {param::kLowFuel, nullptr},
    {param::kFlag45Switch, nullptr},
    {param::kAlwaysOne2124, &kOneValue},
    {param::kAlwaysOne2128, &kOneValue},
    {param::kCabinDifferentialPressure, &g_aircraft.cabin.differential_pressure_pa},
    {param::kStabilator, &g_aircraft.controls.surfaces.stabilator_norm},
    {param::kAileron, &g_aircraft.controls.surfaces.aileron_norm},
    {param::kRudder, &g_aircraft.controls.surfaces.rudder_norm},
};

// One run of indices, first to last, with where each of its answers lives.
template <unsigned First, unsigned Last>
struct ParamRun {
    static constexpr unsigned kFirst = First;
    static constexpr unsigned kSize = Last - First + 1;
    const double* value[kSize];
};

template <typename Run>
constexpr Run BuildRun() {
    Run run{};
    for (const double*& v : run.value) v = &kZeroValue;
    for (const ParamSource& row : kParamSources)
        if (row.index >= Run::kFirst && row.index - Run::kFirst < Run::kSize)
            run.value[row.index - Run::kFirst] = row.value;
    return run;
}

using EngineRun = ParamRun<param::kStarterRatio - 1, param::kStarterPct117>;
using GearRun = ParamRun<param::kNoseLeg, param::kCabinDifferentialPressure>;
using SurfaceRun = ParamRun<param::kStabilator, param::kRudder>;
constexpr EngineRun kEngineParams = BuildRun<EngineRun>();
constexpr GearRun kGearParams = BuildRun<GearRun>();
constexpr SurfaceRun kSurfaceParams = BuildRun<SurfaceRun>();
static_assert(EngineRun::kFirst == 0, "the engine run starts at index 0");

template <typename Run>
constexpr bool InRun(unsigned index) {
    return index >= Run::kFirst && index - Run::kFirst < Run::kSize;
}

constexpr bool EveryIndexInOneRunOnce() {
    for (const ParamSource& row : kParamSources) {
        if (!InRun<EngineRun>(row.index) && !InRun<GearRun>(row.index) &&
            !InRun<SurfaceRun>(row.index))
            return false;
        int same = 0;
        for (const ParamSource& other : kParamSources) same += other.index == row.index;
        if (same != 1) return false;
    }
    return true;
}
static_assert(EveryIndexInOneRunOnce(), "each parameter index once, inside one of the runs");

// Where the answer of an index lives: null for the worked-out ones, kZeroValue for any
// index without an answer.
const double* ParamValue(unsigned index) {
    if (index < EngineRun::kSize) return kEngineParams.value[index];
    if (index - GearRun::kFirst < GearRun::kSize) return kGearParams.value[index - GearRun::kFirst];
    if (index - SurfaceRun::kFirst < SurfaceRun::kSize)
        return kSurfaceParams.value[index - SurfaceRun::kFirst];
    return &kZeroValue;
}

}  // namespace

KESTRUM_EXPORT bool ed_fm_add_local_force_component(double& x, double& y, double& z,
                                                    double& pos_x, double& pos_y,
                                                    double& pos_z) {
    // Each value goes from its record straight to the host's; the record stays where it is
    // (popping only moves the count), so nothing is copied on the way.
    kestrum::EngineCore& core = g_aircraft.engine.core;
    if (!core.thrust_list.empty()) {
        const kestrum::Vec3& thrust = core.thrust_list.back();
        x = thrust.x;
        y = thrust.y;
        z = thrust.z;
        pos_x = core.thrust_point.x;
        pos_y = core.thrust_point.y;
        pos_z = core.thrust_point.z;
        core.thrust_list.pop();
        return true;
    }
    kestrum::BoundedList<kestrum::ForceRecord>& forces = g_aircraft.aero.forces;
    if (!forces.empty()) {
        const kestrum::ForceRecord& f = forces.back();
        x = f.force_x;
        y = f.force_y;
        z = f.force_z;
        pos_x = f.point_x;
        pos_y = f.point_y;
        pos_z = f.point_z;
        forces.pop();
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
    if (const double* value = ParamValue(index)) return *value;
    const kestrum::EngineCore& core = g_aircraft.engine.core;
    const kestrum::LandingGear& gear = g_aircraft.gear;
    switch (index) {
        case param::kStarterRatio: case param::kStarterRatio3:
            return g_aircraft.engine.starter.speed / 100.0;
        case param::kEngineRatio: case param::kEngineRatio102: case param::kEngineRatio103:
        case param::kEngineRatio105: case param::kEngineRatio107: return core.speed / 100.0;
        case param::kN1Ratio: return core.n1 / 100.0;
        case param::kEngineRpm: case param::kEngineRpm106: return core.speed / 100.0 * 32000.0;
        case param::kFuelFlowing: return core.fuel_flow_kgps > 0.0 ? 1.0 : 0.0;
        case param::kSteering: return AnyStrutCompressed() ? -gear.steering_angle : 0.0;
        case param::kLowFuel: return g_aircraft.fuel.Low() ? 1.0 : 0.0;
        case param::kFlag45Switch: return static_cast<double>(gear.flag45_switch);
        default: return 0.0;  // not reached: every other index has its value in the runs
    }
}

KESTRUM_EXPORT void ed_fm_set_draw_args_v2(float* args, int size) {
    if (args != nullptr && size > kLastOutsideArg) OutsideArgs(g_aircraft, AllFit{args});
    else OutsideArgs(g_aircraft, EachTested{args, size});
}

KESTRUM_EXPORT void ed_fm_set_fc3_cockpit_draw_args_v2(float* args, int size) {
    if (args != nullptr && size > kLastCockpitArg) CockpitArgs(g_aircraft, AllFit{args});
    else CockpitArgs(g_aircraft, EachTested{args, size});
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
