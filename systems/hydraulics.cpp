/*
 * Simulates four hydraulic pressures fed by an engine-driven pump and an air-driven turbine.
 * UpdateHydraulics derives the pump pressure from engine speed, moves each pressure up or down by
 * a limited step, decides whether the turbine extends, and then sends gauges, flags and copies of
 * three pressures. UpdateAirDrivenTurbine turns that deployment into a turbine speed, which the
 * next UpdateHydraulics adds to the supply for pressures 2 and 4. The supply tests at the end read
 * the copies in Global_Params, so they see the result of the last UpdateHydraulics.
 */
#include "systems/hydraulics.h"

#include <cmath>

#include "host_link/global_params.h"
#include "host_link/host_contract.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

constexpr double kMaxPressure = 3000.0;
constexpr double kRiseRatePerS = 3000.0;
constexpr double kDecayRatePerS = 200.0;
constexpr double kFullPumpEngineSpeed = 55.0;      // percent
constexpr double kTurbineDeployPumpPressure = 1500.0;
constexpr double kTurbineHoldPressure2 = 800.0;
constexpr double kLowEngineSpeed = 42.0;           // percent
constexpr double kGaugeFullScale = 4000.0;
constexpr double kLowPressureWarning = 1660.0;
constexpr double kLowPressure4Warning = 800.0;
constexpr double kTurbineOutDeployment = 0.25;
constexpr double kTurbineSpinningDeployment = 0.8;  // spins beyond this deployment
constexpr double kTurbineFullSpeedRpm = 3000.0;
constexpr double kTurbineFullSpeedEasMps = 61.0;    // full speed from this airspeed
constexpr double kTurbinePhaseMetres = 7.0;         // airflow per turn of the animation
constexpr double kUtilitySupplyPressure1 = 1500.0;
constexpr double kPrimarySupplyPressure1 = 600.0;
constexpr double kPrimarySupplyPressure2 = 1600.0;
constexpr double kEmergencySupplyPressure3 = 1500.0;

// Adds one step without passing the limit: 2950 with a step of 60 and a limit of 3000 ends at
// 3000. A pressure already above the limit drops to it at once.
void RiseToward(double& p, double limit, double rise) {
    const double t = p + rise;
    p = t > limit ? limit : Fmax(0.0, t);
}

void Decay(double& p, double step) { p = Clamp(p - step, 0.0, kMaxPressure); }

}  // namespace

void UpdateHydraulics(Hydraulics& h, Global_Params& g, double dt, double left_brake,
                      double right_brake) {
    const double rise = kRiseRatePerS * dt;
    // Pressure 3 takes this step scaled by the mean brake command, so one brake fully applied
    // drains 100 per second and both drain 200.
    const double decay = kDecayRatePerS * dt;
    const double engine_speed = g.engine_speed;

    // Proportional up to 55 % engine speed. At 27.5 % it gives 1500, the value below which the
    // turbine is called for.
    const double pump =
        Clamp(engine_speed / kFullPumpEngineSpeed * kMaxPressure, 0.0, kMaxPressure);
    h.pump_pressure = pump;

    if (h.pressure1 > pump) Decay(h.pressure1, decay);
    else RiseToward(h.pressure1, pump, rise);

    // The brake circuit's accumulator loses pressure only to brake use.
    if (h.pressure3 > pump) Decay(h.pressure3, (left_brake + right_brake) * 0.5 * decay);
    else RiseToward(h.pressure3, pump, rise);

    // With the latch set pressure 2 drains to the turbine's contribution and holds there.
    const double turbine = h.turbine_speed;
    // The latch cuts pressure 2 off from the pump: with the turbine stopped it drains to 0 even at
    // full pump pressure. The turbine's rpm is used directly as a pressure, so 3000 rpm supports
    // 3000.
    const bool latched = h.low_engine_speed_latch != 0;
    if ((h.pressure2 > pump || latched) && h.pressure2 > turbine) Decay(h.pressure2, decay);
    else if (!latched || turbine > h.pressure2) RiseToward(h.pressure2, pump + turbine, rise);

    // Pressure 4 ignores the latch, but it falls only while pressure 2 is also above the turbine's
    // contribution.
    if (h.pressure4 > pump && h.pressure2 > turbine) Decay(h.pressure4, decay);
    else RiseToward(h.pressure4, pump + turbine, rise);

    // The turbine deploys on a failed pump and, through the hold latch, stays out after the
    // pump has come back while pressure 2 still holds.
    bool extend = false;
    // At 800 or less the turbine stows whatever the pump does. The hold latch survives that, so
    // the turbine extends again if pressure 2 recovers.
    if (h.pressure2 > kTurbineHoldPressure2) {
        if (pump < kTurbineDeployPumpPressure) {
            h.deploy_request = h.turbine_hold_latch = 1;
            extend = true;
        } else if (h.turbine_hold_latch) {
            h.deploy_request = 1;
            extend = true;
        }
    }
    // Deployment changes by dt, so full travel takes one second and the turbine starts to spin
    // after about 0.8 s.
    if (extend) {
        if (h.turbine_deployment < 1.0)
            h.turbine_deployment = Clamp(h.turbine_deployment + dt, 0.0, 1.0);
    } else {
        h.deploy_request = 0;
        if (h.turbine_deployment > 0.0)
            h.turbine_deployment = Clamp(h.turbine_deployment - dt, 0.0, 1.0);
    }
    SetExternalArg(h.calls, 60, static_cast<float>(h.turbine_deployment));

    // Set after the pressures have moved, so it first acts on the next update. Nothing in this
    // function clears it; Start does.
    if (engine_speed < kLowEngineSpeed) h.low_engine_speed_latch = 1;

    SetCockpitArg(h.calls, 310, static_cast<float>(h.pressure1 / kGaugeFullScale));
    SetCockpitArg(h.calls, 309, static_cast<float>(h.pressure2 / kGaugeFullScale));
    SetCockpitArg(h.calls, 311, static_cast<float>(h.pressure3 / kGaugeFullScale));

    const bool low1 = h.pressure1 < kLowPressureWarning;
    const bool low2 = h.pressure2 < kLowPressureWarning;
    g.flags[kFlagHydraulicsCaution] = (low1 || low2) ? 1 : 0;
    // Needs both main pressures low, so the caution flag is set whenever this one is.
    g.flags[kFlagHydraulicsWarning] = (low1 && low2 && h.pressure4 < kLowPressure4Warning) ? 1 : 0;
    g.flags[kFlagTurbineOut] = h.turbine_deployment > kTurbineOutDeployment ? 1 : 0;

    g.hyd_pressure_1 = h.pressure1;
    g.hyd_pressure_2 = h.pressure2;
    g.hyd_pressure_3 = h.pressure3;
}

void UpdateAirDrivenTurbine(Hydraulics& h, double eas_mps, double dt) {
    if (h.turbine_deployment > kTurbineSpinningDeployment) {
        // Half of the full-speed airspeed, 30.5 m/s, gives 1500 rpm.
        h.turbine_speed =
            Clamp(eas_mps / kTurbineFullSpeedEasMps * kTurbineFullSpeedRpm, 0.0,
                  kTurbineFullSpeedRpm);
        double phase = h.turbine_phase + eas_mps * dt / kTurbinePhaseMetres;
        // One subtraction is enough for steps shorter than a turn: 0.9 + 0.2 wraps to 0.1. The
        // clamp bounds longer steps, so 2.3 ends at 1.0.
        if (phase >= 1.0) phase -= 1.0;
        h.turbine_phase = Clamp(phase, 0.0, 1.0);
    } else {
        // The phase is kept, so the animation stops where it was instead of jumping back.
        h.turbine_speed = 0.0;
    }
    SetExternalArg(h.calls, outside_arg::kTurbinePhase, static_cast<float>(h.turbine_phase));
}

bool UtilityHydraulics(const Global_Params& g) {
    return g.hyd_pressure_1 > kUtilitySupplyPressure1;
}
// Either pressure is enough, but pressure 2 has to be much higher than pressure 1 to count.
bool PrimaryHydraulics(const Global_Params& g) {
    return g.hyd_pressure_1 > kPrimarySupplyPressure1 ||
           g.hyd_pressure_2 > kPrimarySupplyPressure2;
}
bool EmergencyHydraulics(const Global_Params& g) {
    return g.hyd_pressure_3 > kEmergencySupplyPressure3;
}

void Hydraulics::Start(double start_pressure12, double start_pressure3) {
    pressure1 = pressure2 = start_pressure12;
    pressure3 = start_pressure3;
    turbine_deployment = turbine_speed = 0.0;
    // Neither update function clears the low-speed or hold latch, so without this line a restart
    // would inherit them from the previous run.
    low_engine_speed_latch = deploy_request = turbine_hold_latch = 0;
}

}  // namespace kestrum
