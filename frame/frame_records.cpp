/*
 * Advances the fuel, canopy and positioner records by one step of dt, then derives their flags in
 * Global_Params from the values just updated. The Start functions write position and switch
 * directly instead. The event update has no record: it reads event_param and changes the caller's
 * moment and event_state.
 */
#include "frame/frame_records.h"

#include "host_link/global_params.h"

namespace kestrum {

namespace {

constexpr double kPositionerExtended = 1.0;
constexpr double kPositionerRetracted = 0.0;
constexpr double kRunningEngineSpeedPct = 60.0;  // flag 10 at or above
constexpr double kEventYawMomentNm = 120000.0;   // removed from the moment by event 2
constexpr double kEventEngineRatio = 0.98;       // event 1 needs N / 100 above this

}  // namespace

void DamageCanopy::Start(bool canopy_open) {
    canopy.target = canopy.current = canopy_open ? canopy.upper : canopy.lower;
    canopy_switch = canopy_open ? 1 : 0;
}

void Positioner::Start() {
    actuator.current = 0.0;
    position = 0.0;
    positioner_switch = 0;
}

void BurnFuel(FuelRecord& fuel, Global_Params& g, double fuel_flow_kgps, double dt) {
    const double burn = fuel.unlimited ? 0.0 : fuel_flow_kgps * dt;
    // Tested before subtracting: with 0.2 kg left and a burn of 0.5 kg the result is 0, not -0.3.
    fuel.internal_kg = (burn > fuel.internal_kg) ? 0.0 : fuel.internal_kg - burn;
    g.flags[kFlagLowFuel] = fuel.Low() ? 1 : 0;
}

void UpdateCanopy(DamageCanopy& dc, Global_Params& g, double dt) {
    auto& canopy = dc.canopy;
    canopy.target = dc.canopy_switch ? canopy.upper : canopy.lower;
    canopy.update(dt);
    g.flags[kFlagCanopyOpen] = canopy.current > 0.0 ? 1 : 0;
}

void UpdatePositioner(Positioner& pos, Global_Params& g, double dt, bool utility_hydraulics) {
    if (!pos.positioner_switch) {
        // With the switch off and no hydraulics the target keeps its last value, so an extended
        // positioner stays out.
        if (utility_hydraulics) pos.actuator.target = kPositionerRetracted;
    } else {
        pos.actuator.target = kPositionerExtended;
    }
    pos.actuator.update(dt);
    pos.position = pos.actuator.current;
    g.flags[kFlagPositionerTransit] = (pos.position > 0.0 && pos.position < 1.0) ? 1 : 0;
}

void UpdateEngineRunningUnarmedFlag(Global_Params& g, bool armed) {
    g.flags[kFlagRunningUnarmed] = (g.engine_speed >= kRunningEngineSpeedPct && !armed) ? 1 : 0;
}

void UpdateSimulationEvents(Global_Params& g, double& moment_z, double engine_speed_pct) {
    const double e = g.event_param;
    if (e == 2.0) moment_z -= kEventYawMomentNm;
    const double n = engine_speed_pct / 100.0;
    // The ratio must exceed 0.98, so exactly 98 % does not count; event 1 without that speed, like
    // event 2, ends in the last branch with state 0.
    if (n > kEventEngineRatio && e == 1.0) {
        g.event_state = 1.0;
    } else if (e == 3.0) {
        g.event_state = 2.0;
    } else {
        g.event_state = 0.0;
    }
}

}  // namespace kestrum
