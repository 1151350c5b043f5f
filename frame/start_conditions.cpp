#include "frame/start_conditions.h"

#include "frame/aircraft.h"
#include "frame/role.h"

namespace kestrum {

namespace {

constexpr double kBleedPressurePa = 101325.0 * 0.3;

// The start table, one row per group of fields, one column per start:
//                                       in air    ground hot   cold
constexpr double kLegPosition[] =       {0.0,      1.0,         1.0};
constexpr bool kCanopyOpen[] =          {false,    false,       true};
constexpr bool kSystemsOn[] =           {true,     true,        false};  // switches, buses
constexpr double kEngineN1[] =          {100.0,    100.0,       0.0};
constexpr double kEngineSpeed[] =       {88.0,     57.0,        0.0};
constexpr double kEngineSwitch[] =      {0.5,      0.5,         0.0};
constexpr bool kFuelCutoff[] =          {false,    false,       true};
constexpr float kThrottleLever[] =      {0.6f,     0.2f,        0.0f};
constexpr int kEngineState[] =          {3,        3,           0};
constexpr double kExhaustTempC[] =      {300.0,    300.0,       20.0};
constexpr double kHydPressure12[] =     {3000.0,   3000.0,      0.0};
constexpr double kHydPressure3[] =      {3000.0,   3000.0,      2800.0};
constexpr float kBleedSetting[] =       {1.0f,     1.0f,        0.0f};
constexpr double kBleedPressure[] =     {kBleedPressurePa, kBleedPressurePa, 0.0};
// Written by some starts only: the ground hot start's pitch trim, the in-air throttle
// (percent; the ground hot start sets the approach-idle floor or 0, the cold start leaves
// the throttle as it was).
constexpr double kGroundHotPitchTrimDeg = 3.5;
constexpr double kInAirThrottle = 90.0;

// The exterior-light settings of commands 3029 .. 3033; setting 5 (3028) and the master
// setting 0 (3037) keep their values.
constexpr int kStartLightSettings[] = {3, 2, 4, 1, 6};

void StartGear(LandingGear& gear, double leg) {
    gear.launch_bar_switch = false;
    gear.common_position = leg;
    gear.gear_handle = leg;
    gear.steering_command = gear.steering_angle_command = gear.steering_angle = 0.0;
    gear.flag45_switch = 0.0f;
    gear.emergency_handle = 0.0;
    gear.parking_brake = false;
    gear.launch_bar.current = 0.0;
    gear.launch_bar_position = 0.0;
    gear.nose.position = gear.left.position = gear.right.position = leg;
    gear.left.brake_command = gear.right.brake_command = 0.0;
}

void StartElectrical(Electrical& e, bool on) {
    if (on) {
        SetElectricalHotState(e);
        return;
    }
    e.battery1_charge = e.battery2_charge = 100.0;
    e.battery1_switch = e.battery2_switch = e.generator_switch = 0;
    e.bus_powered = e.generator_online = e.essential_bus = e.generator_bus = 0;
}

void StartEngine(Engine& engine, StartCondition start, int i) {
    EngineCore& core = engine.core;
    core.n1 = kEngineN1[i];
    core.speed = kEngineSpeed[i];
    if (start == StartCondition::InAir) core.throttle = kInAirThrottle;
    if (start == StartCondition::GroundHot)
        core.throttle = engine.quadrant.approach_idle ? kApproachIdleThrottle : 0.0;
    core.engine_switch = kEngineSwitch[i];
    core.fuel_cutoff = kFuelCutoff[i];
    core.throttle_lever = kThrottleLever[i];
    engine.starter.target = engine.starter.speed = 0.0;
    engine.starter.ready = engine.starter.engaged = false;
    engine.starter.starter_and_fan = false;
    engine.quadrant.state = kEngineState[i];
    core.light_off_temperature = 0.0;
    core.egt_c = kExhaustTempC[i];
}

void StartHydraulics(Hydraulics& h, int i) {
    h.pressure1 = h.pressure2 = kHydPressure12[i];
    h.pressure3 = kHydPressure3[i];
    h.turbine_deployment = h.turbine_speed = 0.0;
    h.low_engine_speed_latch = h.deploy_request = h.turbine_hold_latch = 0;
}

}  // namespace

void ApplyStartCondition(Aircraft& a, StartCondition start) {
    const int i = static_cast<int>(start);

    StartGear(a.gear, kLegPosition[i]);

    a.positioner.actuator.current = 0.0;
    a.positioner.position = 0.0;
    a.positioner.positioner_switch = 0;

    // The cold start opens the canopy at once, with no travel, and the switch keeps it open.
    RateLimiter& canopy = a.damage_canopy.canopy;
    canopy.target = canopy.current = kCanopyOpen[i] ? canopy.upper : canopy.lower;
    a.damage_canopy.canopy_switch = kCanopyOpen[i] ? 1 : 0;

    if (start == StartCondition::GroundHot) a.controls.pitch.trim_deg = kGroundHotPitchTrimDeg;
    a.controls.flaps.lever = 0.0f;
    a.controls.flaps.mode = 1.0f;

    StartElectrical(a.electrical, kSystemsOn[i]);
    StartEngine(a.engine, start, i);
    StartHydraulics(a.hydraulics, i);
    for (int setting : kStartLightSettings) a.lights.settings[setting] = 0.0f;
    a.dispatcher.arming = kSystemsOn[i];

    a.bleed.bleed_switch = kSystemsOn[i] ? 1 : 0;
    a.bleed.setting = kBleedSetting[i];
    a.bleed.pressure_pa = kBleedPressure[i];

    PublishSceneLight(a);
}

}  // namespace kestrum
