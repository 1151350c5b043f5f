#include "engine/engine.h"

#include <cmath>

#include "engine/engine_tables.h"
#include "host_link/global_params.h"
#include "flight_state/air_data.h"
#include "numeric/clamp.h"
#include "numeric/move_toward.h"

namespace kestrum {

namespace {

// The spool, starter and exhaust-temperature models advance by rate x this per update,
// whatever the step length.
constexpr double kUpdateIncrement = 0.006;

constexpr double kMinFuelKg = 0.5;
constexpr double kStarterMinVoltage = 20.0;  // V, DC voltage A must be above it
constexpr double kNewtonsPerLbf = 4.44822162825;
constexpr double kKgPerLb = 0.45359237;
constexpr double kSecondsPerHour = 3600.0;

constexpr double kMaxSpeed = 102.0;            // percent, full throttle in state 3
constexpr double kMotoringSpeed = 22.0;        // percent, state 1
constexpr double kLightOffSpeed = 55.0;        // percent, state 2 target
constexpr double kRunningSpeed = 45.0;         // percent: state 3 above it, starter drops out
constexpr double kStartingSpeedRate = 2.0;     // percent per second, state 2
constexpr double kAirStartSpeed = 13.0;        // percent: windmilling this fast lights in flight
constexpr double kMaxIgnitionBoostC = 150.0;

constexpr double kStarterEngagedSpeed = 90.0;  // percent: the engine motors from here
constexpr double kStarterFuelFlowKgH = 136.0;  // at 100 %

enum EngineState { kOff = 0, kMotoring = 1, kStarting = 2, kRunning = 3 };

// Moves x toward t by rate x kUpdateIncrement, stopping at t.
void MoveTowardPerUpdate(double& x, double t, double rate) {
    x = MoveToward(x, t, rate * kUpdateIncrement);
}

// 52.5 % at -25 deg C to 60 % at +55 deg C, plus 2 % over the first 2500 ft and 1 % more
// up to 5000 ft.
double IdleSpeed(double oat_c, double altitude_ft) {
    return Clamp(52.5 + (oat_c + 25.0) / 80.0 * 7.5, 52.5, 60.0) +
           Clamp(2.0 * altitude_ft / 2500.0, 0.0, 2.0) +
           Clamp((altitude_ft - 2500.0) / 2500.0, 0.0, 1.0);
}

// N1 reads 92 % from N = 40 to 55 %, then climbs 14 % over the next 48 %.
double N1FromSpeed(double n) {
    if (n < 55.0) return Clamp(n / 40.0 * 92.0, 0.0, 92.0);
    return Clamp(92.0 + (n - 55.0) / 48.0 * 14.0, 92.0, 106.0);
}

void RememberLightOff(EngineCore& core) { core.light_off_temperature = core.egt_c; }

// Exhaust temperature target and rate while the engine lights: toward the light-off
// temperature plus the offset and the boost, at a quarter of the distance per second.
void StartingTemperature(EngineCore& core) {
    core.temperature_target =
        core.light_off_temperature + core.light_off_offset + core.ignition_boost;
    core.temperature_rate =
        Fmin(50.0, 0.25 * std::fabs(core.temperature_target - core.egt_c));
}

// The state's speed and temperature targets and rates, then its transition.
void StateTargets(Engine& engine, bool weight_on_wheels) {
    const Starter& starter = engine.starter;
    EngineCore& core = engine.core;
    ThrottleQuadrant& quadrant = engine.quadrant;
    const AirData& air = *core.air;
    const double n = core.speed;
    switch (quadrant.state) {
        case kOff:
            core.speed_target = Clamp((air.eas_kt - 50.0) / 300.0 * 20.0, 0.0, 20.0);  // windmill
            core.speed_rate = Clamp(10.0 + (n - 60.0) * 9.0 / 50.0, 1.0, 10.0);
            core.temperature_target = starter.air->oat_c;
            core.temperature_rate = Clamp(25.0 + (n - 60.0) * 23.5 / 55.0, 1.5, 25.0);
            if (starter.engaged) {
                quadrant.state = kMotoring;
            } else if (n >= kAirStartSpeed && !core.fuel_cutoff && !weight_on_wheels) {
                quadrant.state = kStarting;  // air start; the boost keeps its value
                RememberLightOff(core);
            }
            break;
        case kMotoring:
            core.speed_target = kMotoringSpeed;
            core.speed_rate = Clamp(5.0 - (n - 1.0) / 19.0 * 4.2, 0.8, 5.0);
            if (!starter.engaged) quadrant.state = kOff;
            if (!core.fuel_cutoff) {
                // 150 deg C for a light-off at N <= 10 %, none from 18 %.
                core.ignition_boost =
                    Clamp(kMaxIgnitionBoostC - (n - 10.0) * 0.125 * kMaxIgnitionBoostC, 0.0,
                          kMaxIgnitionBoostC);
                quadrant.state = kStarting;
                RememberLightOff(core);
            }
            break;
        case kStarting:
            core.speed_target = kLightOffSpeed;
            core.speed_rate = kStartingSpeedRate;
            StartingTemperature(core);
            if (n > kRunningSpeed) quadrant.state = kRunning;
            break;
        case kRunning: {
            const double idle = quadrant.idle_speed;
            core.speed_target = idle + core.throttle / 100.0 * (kMaxSpeed - idle);
            const double distance = std::fabs(core.speed_target - n);
            const double base = Clamp(1.0 + 2.0 * (n - 65.0) / 7.0, 1.0, 3.0);
            core.speed_rate = Clamp(distance, base, 9.0);
            if (n >= kRunningSpeed) {
                core.temperature_target = core.scheduled_temperature;
                core.temperature_rate = core.egt_c > core.scheduled_temperature ? 15.0 : 40.0;
            } else {
                StartingTemperature(core);
            }
            break;
        }
        default:
            break;
    }
}

void CoreUpdate(Engine& engine, Global_Params& g) {
    EngineCore& core = engine.core;
    EngineTables& tables = *engine.tables;
    const AirData& air = *core.air;
    g.engine_speed = core.speed;
    MoveTowardPerUpdate(core.speed, core.speed_target, core.speed_rate);
    const double n = core.speed;
    core.n1 = N1FromSpeed(n);
    // The four schedules; the same speed as last time gives the same results and leaves the
    // tables as they are. The pressure ratio and the temperature share their axis, and so
    // one search.
    if (!tables.speed_inputs.Unchanged(n)) {
        LookupOneAxisGroup(kThrustAxis, tables.thrust_fits,
                           FindOnAxis(kThrustAxis, n, tables.thrust.hint(0)), n,
                           ThrustGroup(tables));
        LookupOneAxisGroup(kSpeedCAxis, tables.speed_c_fits,
                           FindOnAxis(kSpeedCAxis, n, tables.egt.hint(0)), n,
                           SpeedCGroup(tables));
        LookupOneAxisGroup(kFuelFlowAxis, tables.fuel_flow_fits,
                           FindOnAxis(kFuelFlowAxis, n, tables.fuel_flow_lbh.hint(0)), n,
                           FuelFlowGroup(tables));
    }

    // Thrust is full up to 5000 ft and falls to half at 35 000 ft and above.
    const double altitude_ft = air.altitude_ft;
    const double thrust_factor = Clamp(1.0 - (altitude_ft - 5000.0) / 30000.0 * 0.5, 0.5, 1.0);
    core.thrust_n = tables.thrust_lbf * thrust_factor * kNewtonsPerLbf;
    core.thrust_list.push(Vec3{core.thrust_n, 0.0, 0.0});

    core.scheduled_temperature = tables.temperature_c;
    MoveTowardPerUpdate(core.egt_c, core.temperature_target, core.temperature_rate);
    PublishNumber(core.calls, core.egt_handle, core.egt_c);

    const double fuel_factor = Clamp(1.0 - altitude_ft / 40000.0 * 0.7335, 0.2665, 1.0);
    core.fuel_flow_kgps = tables.fuel_flow_lbph * kKgPerLb /
                          kSecondsPerHour * fuel_factor;

    const double epr = tables.pressure_ratio;
    PublishNumber(core.calls, core.epr_handle, epr);
    PublishNumber(core.calls, core.hpc_press_handle, Clamp(epr / 2.35 * 165.0, 0.0, 165.0));
}

void StarterUpdate(Starter& starter, Global_Params& g, double dt) {
    const double s = starter.speed;
    starter.ready = s >= kStarterReadySpeed;
    starter.engaged = s >= kStarterEngagedSpeed;
    double rate;
    if (s < kStarterReadySpeed && starter.target > s) {
        rate = 5.5;
    } else if (s > starter.target) {
        rate = 25.0;
    } else {
        rate = 30.0;  // accelerating from 87 % up
    }
    MoveTowardPerUpdate(starter.speed, starter.target, rate);
    starter.speed = Clamp(starter.speed, 0.0, kStarterFullSpeed);

    if (starter.target == kStarterFullSpeed)
        starter.timer_s = Clamp(starter.timer_s - dt, 0.0, kStarterTimerS);
    if (starter.timer_s <= 0.0 && starter.target > kStarterReadySpeed)
        starter.target = kStarterReadySpeed;

    starter.fuel_flow_kgps = starter.speed / 100.0 * kStarterFuelFlowKgH / kSecondsPerHour;
    PublishNumber(starter.calls, starter.gts_rpm_handle, starter.speed);
    g.flags[kFlagStarterReady] = starter.speed >= kStarterReadySpeed ? 1 : 0;
}

void ThrottleQuadrantUpdate(Engine& engine, bool gear_down_locked, bool weight_on_wheels) {
    EngineCore& core = engine.core;
    ThrottleQuadrant& quadrant = engine.quadrant;
    // Single precision, so that throttle 0 gives exactly the IDLE detent the cutoff toggle
    // compares with.
    if (!core.fuel_cutoff)
        core.throttle_lever = static_cast<float>(core.throttle / 100.0) * 0.8f + kIdleLever;
    quadrant.approach_idle = gear_down_locked && !weight_on_wheels;
    SetCockpitArg(quadrant.calls, 5, core.throttle_lever);
    PublishNumber(quadrant.calls, quadrant.throttle_handle, core.throttle);
    PublishNumber(quadrant.calls, quadrant.n1_handle, core.n1);
}

void IndicatorFlags(const Engine& engine, Global_Params& g) {
    const EngineCore& core = engine.core;
    g.flags[kFlagStarterAndFan] = engine.starter.starter_and_fan ? 1 : 0;
    g.flags[kFlagEngineSpeedLowWarning] = g.flags[kFlagEngineSpeedLowCaution] =
        core.speed < 25.0 ? 1 : 0;
    g.flags[kFlagN1Low] = core.n1 < 36.0 ? 1 : 0;
    g.flags[kFlagEngineLimit] = (core.egt_c > 650.0 || core.n1 >= 112.0) ? 1 : 0;
    g.flags[kFlagEgtWarning] = core.egt_c > 669.0 ? 1 : 0;
    g.flags[kFlagEgtCaution] = core.egt_c > 700.0 ? 1 : 0;
}

}  // namespace

Starter::Starter(const Electrical& e, const AirData& a)
    : host(BindHostServices()), electrical(&e), air(&a) {
    gts_rpm_handle = RequestHandle(host, "GTS_RPM");
}

EngineCore::EngineCore(const AirData& a) : host(BindHostServices()), air(&a) {
    egt_handle = RequestHandle(host, "ENGINE_EGT");
    epr_handle = RequestHandle(host, "EPR");
    hpc_press_handle = RequestHandle(host, "HPC_Press");
}

ThrottleQuadrant::ThrottleQuadrant() : host(BindHostServices()) {
    throttle_handle = RequestHandle(host, "ControlInd_THROTTLE");
    n1_handle = RequestHandle(host, "N1_RPM");
}

Engine::Engine(EngineTables& t, const Electrical& e, const AirData& a)
    : tables(&t), starter(e, a), core(a) {}

void UpdateEngine(Engine& engine, Global_Params& g, double dt, double fuel_kg,
                  bool gear_down_locked) {
    Starter& starter = engine.starter;
    EngineCore& core = engine.core;
    ThrottleQuadrant& quadrant = engine.quadrant;
    const bool weight_on_wheels = g.weight_on_wheels != 0;

    // 1. Forced shut-down.
    if (fuel_kg < kMinFuelKg || (core.fuel_cutoff && quadrant.state != kMotoring) ||
        core.engine_switch == 0.0)
        quadrant.state = kOff;
    // 2. Idle speed.
    quadrant.idle_speed = IdleSpeed(starter.air->oat_c, starter.air->altitude_ft);
    // 3. Ignition indication, from N1 and the starter as they stand now.
    starter.starter_and_fan = core.n1 > 10.0 && starter.engaged;
    // 4. Targets, rates and transitions of the state.
    StateTargets(engine, weight_on_wheels);
    // 5. Starter cut-out.
    if (core.speed > kRunningSpeed) starter.target = 0.0;
    // 6. Spool, thrust, temperatures, fuel flow and pressures.
    CoreUpdate(engine, g);
    // 7. Starter power.
    if (fuel_kg < kMinFuelKg || g.dc_voltage_a <= kStarterMinVoltage) starter.target = 0.0;
    // 8-10. Starter speed, timer and fuel flow.
    StarterUpdate(starter, g, dt);
    // 11. Throttle quadrant.
    ThrottleQuadrantUpdate(engine, gear_down_locked, weight_on_wheels);
    // 12. Indicator flags.
    IndicatorFlags(engine, g);
}

void Engine::Start(const EngineStart& s) {
    core.n1 = s.n1_pct;
    core.speed = s.speed_pct;
    if (s.throttle == EngineStart::Throttle::Set) core.throttle = s.throttle_pct;
    if (s.throttle == EngineStart::Throttle::IdleFloor)
        core.throttle = quadrant.approach_idle ? kApproachIdleThrottle : 0.0;
    core.engine_switch = s.engine_switch;
    core.fuel_cutoff = s.fuel_cutoff;
    core.throttle_lever = s.throttle_lever;
    starter.target = starter.speed = 0.0;
    starter.ready = starter.engaged = false;
    starter.starter_and_fan = false;
    quadrant.state = s.quadrant_state;
    core.light_off_temperature = 0.0;
    core.egt_c = s.egt_c;
}

}  // namespace kestrum
