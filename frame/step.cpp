// The simulation step: its items in their fixed order, each one call into the owner of
// what it updates.
#include "frame/step.h"

#include "avionics/device_links.h"
#include "frame/aircraft.h"
#include "frame/role.h"
#include "host_link/global_params.h"

namespace kestrum {

// Flattened: every item's update is built into the step itself (with the link-time
// optimisation across the folders), so no item pays a call, its saved registers and its
// arguments; the order of the operations, and so every result, stays as written.
__attribute__((flatten)) void SimulateStep(Aircraft& a, double dt) {
    Global_Params& g = G_Params;

    // 1-2. Multiplayer role and input synchronisation.
    UpdateRole(a, g);
    // 3. Scene light.
    PublishSceneLight(a);
    // 4. Angle-of-attack indexer.
    UpdateAoaIndexer(g, a.right_main_feedback, a.services.calls, a.handles.units_aoa);
    // 5. Air data.
    UpdateAirData(a.air, g);
    // 6. Engine, with the fuel from before this step's burn.
    UpdateEngine(a.engine, g, dt, a.fuel.internal_kg, a.gear.DownAndLocked());
    // 7. Fuel burn.
    BurnFuel(a.fuel, g, a.engine.starter.fuel_flow_kgps + a.engine.core.fuel_flow_kgps, dt);
    // 8. Cabin pressure, from the previous step's canopy position.
    UpdateCabinPressure(a.cabin, g, a.damage_canopy.CanopyPosition());
    // 9. Bleed pressure.
    UpdateBleedPressure(a.bleed, g);
    // 10. Hydraulics.
    UpdateHydraulics(a.hydraulics, g, dt, a.gear.left.brake_command, a.gear.right.brake_command);
    // 11. Air-driven turbine.
    UpdateAirDrivenTurbine(a.hydraulics, a.air.eas_mps, dt);
    // 12. Electrics, with N / 100.
    UpdateElectrical(a.electrical, g, dt, a.engine.core.speed / 100.0);
    // 13. Canopy.
    UpdateCanopy(a.damage_canopy, g, dt);
    // 14. Cockpit lighting.
    UpdateCockpitLighting(a.lights);
    // 15. Exterior lights, warning lights, landing gear.
    UpdateExteriorLights(a.lights, dt, g.nose_leg);
    UpdateWarningLights(a.warnings, g, dt);
    const bool on_ground = UpdateLandingGear(a.gear, g, dt, UtilityHydraulics(g));
    // 16. Positioner.
    UpdatePositioner(a.positioner, g, dt, UtilityHydraulics(g));
    // 17. Flight controls, speed brake, flaps and slats.
    UpdateFlightControls(a.controls, g, dt, PrimaryHydraulics(g), UtilityHydraulics(g),
                         EmergencyHydraulics(g), a.air.eas_kt);
    // 18. Aerodynamic coefficients and forces.
    const AeroAngles angles{g.aoa_deg, g.aoa_rad, g.aoa_units};
    UpdateAeroCoefficients(a.aero, a.controls.state, angles, on_ground);
    BuildAeroForces(a.aero, a.controls.surfaces, a.controls.state, angles,
                    GearLegPositions{g.nose_leg, g.left_leg, g.right_leg}, dt);
    // 19. CCIP.
    UpdateCcip(a.ccip, g);
    // 20. Velocity vector.
    UpdateVelocityVector(a.velocity_vector, g);
    // 21. Engine running without the arming flag.
    UpdateEngineRunningUnarmedFlag(g, a.dispatcher.arming);
    // 22. Device links, while the object exists.
    if (g_device_links) UpdateDeviceLinks(*g_device_links, g);
    // 23. Simulation events.
    UpdateSimulationEvents(g, a.aero.moment.z, a.engine.core.speed);

    a.mass_change = 0.0;
}

}  // namespace kestrum
