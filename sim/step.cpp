/*
 * Advances the aircraft by one time step. SimulateStep calls the subsystem updates in a fixed
 * order, and they pass results to each other through the Aircraft record and the shared
 * Global_Params rather than through return values. A stage therefore sees this step's values from
 * stages above it and the previous step's from those below: the engine is given the fuel left
 * before the burn, and the cabin sees the canopy before it moves. Results reach the cockpit
 * through published parameters, draw arguments and numbered flags, while the forces wait in the
 * aerodynamics part for the host to collect.
 */
#include "sim/step.h"

#include <cmath>

#include "avionics/device_links.h"
#include "host_link/host_contract.h"
#include "plugin/aircraft.h"
#include "plugin/global_params.h"
#include "sim/air_data.h"
#include "sim/clamp.h"

namespace kestrum {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 9.80665;
constexpr double kSeaLevelPressurePa = 101325.0;
constexpr double kCabinWarningAltitudeM = 7467.6;
constexpr double kCabinMaxDifferentialPa = 33000.0;
constexpr double kTurbineFullSpeed = 3000.0;

// The hydraulic supplies the gear and the controls run on.
bool UtilityHydraulics(const Global_Params& g) { return g.hyd_pressure_1 > 1500.0; }
// System 1 at 700 is enough here but not for UtilityHydraulics, which needs more than 1500; above
// 1600, system 2 is enough without system 1.
bool PrimaryHydraulics(const Global_Params& g) {
    return g.hyd_pressure_1 > 600.0 || g.hyd_pressure_2 > 1600.0;
}
bool EmergencyHydraulics(const Global_Params& g) { return g.hyd_pressure_3 > 1500.0; }

// Publishes both roles, then lets a non-master instance replace its pilot inputs with the
// master's. It runs first so that the rest of the step works with the replaced inputs.
void Role(Aircraft& a, Global_Params& g) {
    const HostServices& host = a.services.host;
    a.fm_master = (host.is_fm_master && host.is_fm_master()) ? 1 : 0;
    PublishNumber(host, a.handles.fm_master, a.fm_master ? 1.0 : 0.0);
    const bool net_master = host.is_net_master && host.is_net_master();
    PublishNumber(host, a.handles.net_master, net_master ? 1.0 : 0.0);
    if (a.fm_master) return;
    // Not the master: the master's pilot inputs, from the outside-model arguments.
    auto synced = [&host](int arg) { return GetExternalArg(host, arg); };
    a.controls.pitch.input = static_cast<double>(synced(sync_arg::kPitchInput));
    a.controls.roll.input = static_cast<double>(synced(sync_arg::kRollInput));
    g.yaw_input = static_cast<double>(synced(sync_arg::kYawInput));
    a.engine.core.throttle = static_cast<double>(synced(sync_arg::kThrottle)) * 100.0;
    a.damage_canopy.canopy_switch = synced(sync_arg::kCanopySwitch) != 0.0f ? 1 : 0;
    a.positioner.positioner_switch = synced(sync_arg::kPositionerSwitch) != 0.0f ? 1 : 0;
    a.gear.gear_handle = static_cast<double>(synced(sync_arg::kGearHandle));
    a.controls.flaps.lever = synced(sync_arg::kFlapLever);
}

// Turns degrees into indexer units in three joined pieces: 6 degrees gives 14, 8.5 gives 17 and 12
// gives 21. The pieces meet at 16 for 8 degrees and at 18 for 9, so the reading does not jump.
void AoaIndexer(Aircraft& a, Global_Params& g) {
    double units;
    if (g.body_vx < 5.0 && a.right_main_feedback < 5.0) {
        g.aoa_deg = 0.0;
        units = 8.0;
    } else {
        const double aoa = g.aoa_deg;
        if (aoa < 8.0) {
            units = aoa + 8.0;
        } else if (aoa >= 8.0 && aoa <= 9.0) {
            units = Clamp((aoa - 8.0) * 2.0 + 16.0, 16.0, 18.0);
        } else {
            units = aoa + 9.0;  // above 9, or not a number
        }
    }
    g.aoa_units = units;
    PublishNumber(a.services.host, a.handles.units_aoa, units);
}

// All three legs at 1 or beyond; a NaN position does not hold the flag back.
bool GearDownAndLocked(const LandingGear& gear) {
    return !(gear.nose.position < 1.0) && !(gear.left.position < 1.0) &&
           !(gear.right.position < 1.0);
}

void FuelBurn(Aircraft& a, Global_Params& g, double dt) {
    FuelRecord& fuel = a.fuel;
    const double burn =
        fuel.unlimited ? 0.0 : (a.engine.starter.fuel_flow + a.engine.core.fuel_flow) * dt;
    fuel.internal_kg = (burn > fuel.internal_kg) ? 0.0 : fuel.internal_kg - burn;
    g.flags[15] = fuel.Low() ? 1 : 0;
}

void CabinPressure(Aircraft& a, Global_Params& g) {
    Cabin& cabin = a.cabin;
    const AirData& air = *cabin.air;
    const double h = air.altitude_m;
    double cabin_pressure;
    // Pressurised only with the canopy at exactly 0 and engine speed above 40; otherwise the cabin
    // follows the outside altitude and pressure.
    if (a.damage_canopy.CanopyPosition() == 0.0 && g.engine_speed > 40.0) {
        const double f = h * kFeetPerMetre;
        if (f < 5000.0) {
            cabin.cabin_altitude_m = h;
        } else if (f > 5000.0 && f < 40000.0) {
            // Each 35 m climbed adds 15 m of cabin altitude. At 1524 m the result is 1524, and at
            // 12192 m it is 10668 * 15 / 35 + 1524 = 6096, the same as the branch above 40000 ft
            // gives there.
            cabin.cabin_altitude_m = (h - 1524.0) * 15.0 / 35.0 + 1524.0;
        } else if (f > 40000.0) {
            cabin.cabin_altitude_m = h - 6096.0;
        }  // exactly 5000 or 40000 ft (or NaN): keep the previous cabin altitude
        cabin_pressure = kSeaLevelPressurePa *
                         std::exp(-(cabin.cabin_altitude_m * kGravity * 0.02896968) /
                                  2395.8947936000004);
    } else {
        cabin.cabin_altitude_m = h;
        cabin_pressure = air.ambient_pressure_pa;
    }
    // A cabin below ambient counts as 0. With 60000 Pa inside and 20000 Pa outside, the difference
    // of 40000 is held at 33000.
    cabin.differential_pressure_pa =
        Clamp(cabin_pressure - air.ambient_pressure_pa, 0.0, kCabinMaxDifferentialPa);
    cabin.icing = air.icing;
    PublishNumber(cabin.host, cabin.pitot_iced_handle,
                  (cabin.icing && cabin.pitot_heat == 0.0) ? 1.0 : 0.0);
    g.flags[3] = cabin.cabin_altitude_m > kCabinWarningAltitudeM ? 1 : 0;
}

void BleedPressure(Aircraft& a, Global_Params& g) {
    Bleed& bleed = a.bleed;
    // No bleed up to speed 30 and full effect from 65; 47.5 gives 0.5.
    const double k = Clamp((g.engine_speed - 30.0) / 35.0, 0.0, 1.0);
    bleed.pressure_pa = bleed.bleed_switch
                            ? kSeaLevelPressurePa * 0.3 * static_cast<double>(bleed.setting) * k
                            : 0.0;
    // With setting 1 the 0.07 limit is reached at a k of about 0.233, so the flag clears at an
    // engine speed near 38.
    g.flags[8] = bleed.pressure_pa < kSeaLevelPressurePa * 0.07 ? 1 : 0;
}

void AirDrivenTurbine(Aircraft& a, double dt) {
    Hydraulics& hyd = a.hydraulics;
    if (hyd.turbine_deployment > 0.8) {
        const double eas = a.air.eas_ms;
        hyd.turbine_speed = Clamp(eas / 61.0 * kTurbineFullSpeed, 0.0, kTurbineFullSpeed);
        // One turn takes 7 m of travel: at 70 m/s and a dt of 0.01 the phase moves by 0.1. Taking
        // 1 off once is enough while a step adds less than a full turn.
        double phase = hyd.turbine_phase + eas * dt / 7.0;
        if (phase >= 1.0) phase -= 1.0;
        hyd.turbine_phase = Clamp(phase, 0.0, 1.0);
    } else {
        hyd.turbine_speed = 0.0;
    }
    SetExternalArg(hyd.host, outside_arg::kTurbinePhase, static_cast<float>(hyd.turbine_phase));
}

void Canopy(Aircraft& a, Global_Params& g, double dt) {
    RateLimiter& canopy = a.damage_canopy.canopy;
    canopy.target = a.damage_canopy.canopy_switch ? canopy.upper : canopy.lower;
    canopy.update(dt);
    g.flags[11] = canopy.current > 0.0 ? 1 : 0;
}

void CockpitLighting(Aircraft& a) {
    ExteriorLights& lights = a.lights;
    float* sent = lights.cockpit_lighting_sent;
    if (a.electrical.generator_online) {
        const float* setting = lights.cockpit_lighting;
        sent[0] = setting[0];
        // Maps 0 to 1 onto -1 to 1, so 0.75 is sent as 0.5; without the generator -1 is sent, the
        // same as for setting 0.
        sent[1] = static_cast<float>(static_cast<double>(setting[1]) * 2.0 - 1.0);
        sent[2] = static_cast<float>(Clamp(static_cast<double>(setting[2]) * 0.5, 0.0, 0.5));
    } else {
        sent[0] = 0.0f;
        sent[1] = -1.0f;
        sent[2] = 0.0f;
    }
    SetCockpitArg(lights.host, 410, sent[0]);
    SetCockpitArg(lights.host, 409, sent[1]);
    SetCockpitArg(lights.host, 408, sent[2]);
}

void PositionerUpdate(Aircraft& a, Global_Params& g, double dt) {
    Positioner& pos = a.positioner;
    if (!pos.positioner_switch) {
        // Moving back to 0 needs utility pressure; without it the target keeps its last value.
        // Moving to 1 needs none.
        if (UtilityHydraulics(g)) pos.actuator.target = 0.0;
    } else {
        pos.actuator.target = 1.0;
    }
    pos.actuator.update(dt);
    pos.position = pos.actuator.current;
    g.flags[9] = (pos.position > 0.0 && pos.position < 1.0) ? 1 : 0;
}

void CcipAngle(Aircraft& a, const Global_Params& g) {
    const double gravity = a.ccip.gravity;
    const double h = g.height_agl_m;
    const double vy = g.world_vy;
    const double psi = g.heading_rad;
    // Fall time from height h with vertical speed vy, the positive root of the fall equation. With
    // h 500, vy 0 and gravity 9.81 it is about 10.1 s.
    const double t = (std::sqrt(vy * vy + 2.0 * gravity * h) + vy) / gravity;
    const double v = std::sin(2.0 * kPi - psi) * g.world_vz + std::cos(2.0 * kPi - psi) * g.world_vx;
    // At 200 m/s those 10.1 s cover about 2020 m, and the line to that point lies about 13.9
    // degrees below the horizon before pitch is taken off.
    const double angle = -(kPi / 2.0 - std::atan(t * v / h)) - g.pitch_rad;
    PublishNumber(a.ccip.host, a.ccip.ccip_handle, angle);
}

void VelocityVectorAngles(Aircraft& a, const Global_Params& g) {
    const double vx = g.body_vx, vy = g.body_vy, vz = g.body_vz;
    const double s = std::pow(vx * vx + vy * vy + vz * vz, 0.5);
    const double vertical = std::atan2(-vy, vx);
    // At rest the ratio would divide by zero, so up to a speed of 0.1 the angle is taken as 0.
    const double horizontal = s > 0.1 ? std::asin(vz / s) : 0.0;
    const VelocityVector& vv = a.velocity_vector;
    PublishNumber(vv.host, vv.vertical_handle, -vertical);
    PublishNumber(vv.host, vv.horizontal_handle, horizontal);
}

void SimulationEvents(Aircraft& a, Global_Params& g) {
    const double e = g.event_param;
    if (e == 2.0) a.aero.moment.z -= 120000.0;
    const double n = a.engine.core.speed / 100.0;
    // Event 1 counts only above 98 percent engine speed; at or below that it yields state 0, like
    // an event without a branch.
    if (n > 0.98 && e == 1.0) {
        g.event_state = 1.0;
    } else if (e == 3.0) {
        g.event_state = 2.0;
    } else {
        g.event_state = 0.0;
    }
}

}  // namespace

void PublishSceneLight(const Aircraft& a) {
    const HostServices& host = a.services.host;
    if (host.get_scene_luminance_normed)
        PublishNumber(host, a.handles.sun_value,
                      static_cast<double>(host.get_scene_luminance_normed()));
}

void SimulateStep(Aircraft& a, double dt) {
    Global_Params& g = G_Params;

    // 1-2. Multiplayer role and input synchronisation.
    Role(a, g);
    // 3. Scene light.
    PublishSceneLight(a);
    // 4. Angle-of-attack indexer.
    AoaIndexer(a, g);
    // 5. Air data.
    UpdateAirData(a.air, g);
    // 6. Engine, with the fuel from before this step's burn.
    UpdateEngine(a.engine, g, dt, a.fuel.internal_kg, GearDownAndLocked(a.gear));
    // 7. Fuel burn.
    FuelBurn(a, g, dt);
    // 8. Cabin pressure, from the previous step's canopy position.
    CabinPressure(a, g);
    // 9. Bleed pressure.
    BleedPressure(a, g);
    // 10. Hydraulics.
    UpdateHydraulics(a.hydraulics, g, dt, a.gear.left.brake_command, a.gear.right.brake_command);
    // 11. Air-driven turbine.
    AirDrivenTurbine(a, dt);
    // 12. Electrics, with N / 100.
    UpdateElectrical(a.electrical, g, dt, a.engine.core.speed / 100.0);
    // 13. Canopy.
    Canopy(a, g, dt);
    // 14. Cockpit lighting.
    CockpitLighting(a);
    // 15. Exterior lights, warning lights, landing gear.
    UpdateExteriorLights(a.lights, dt, g.nose_leg);
    // The functions above set flags[9] and flags[10] further down the step, so here those two
    // still carry the previous step's values, while the ones for fuel, cabin, bleed and canopy are
    // new.
    UpdateWarningLights(a.warnings, g, dt);
    UpdateLandingGear(a.gear, g, dt, UtilityHydraulics(g));
    // 16. Positioner.
    PositionerUpdate(a, g, dt);
    // 17. Flight controls, speed brake, flaps and slats.
    UpdateFlightControls(a.controls, g, dt, PrimaryHydraulics(g), UtilityHydraulics(g),
                         EmergencyHydraulics(g), a.air.eas_kt);
    // 18. Aerodynamic coefficients and forces.
    const AeroAngles angles{g.aoa_deg, g.aoa_rad, g.aoa_units};
    UpdateAeroCoefficients(a.aero, a.controls.state, angles, a.gear.AnyStrutCompressed());
    BuildAeroForces(a.aero, a.controls.surfaces, a.controls.state, angles,
                    GearLegPositions{g.nose_leg, g.left_leg, g.right_leg}, dt);
    // 19. CCIP.
    CcipAngle(a, g);
    // 20. Velocity vector.
    VelocityVectorAngles(a, g);
    // 21. Engine running without the arming flag.
    g.flags[10] = (g.engine_speed >= 60.0 && !a.dispatcher.arming) ? 1 : 0;
    // 22. Device links, while the object exists.
    if (g_device_links) UpdateDeviceLinks(*g_device_links, g);
    // 23. Simulation events.
    SimulationEvents(a, g);

    // A mass change that ed_fm_change_mass has not collected by the end of a step is dropped.
    a.mass_change = 0.0;
}

}  // namespace kestrum
