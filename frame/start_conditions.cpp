#include "frame/start_conditions.h"

#include <optional>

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

}  // namespace

void ApplyStartCondition(Aircraft& a, StartCondition start) {
    const int i = static_cast<int>(start);
    const bool systems_on = kSystemsOn[i];

    a.gear.Start(kLegPosition[i]);
    a.positioner.Start();
    a.damage_canopy.Start(kCanopyOpen[i]);
    a.controls.Start(start == StartCondition::GroundHot
                         ? std::optional<double>(kGroundHotPitchTrimDeg)
                         : std::nullopt);
    a.electrical.Start(systems_on);
    EngineStart engine{kEngineN1[i],      kEngineSpeed[i],  EngineStart::Throttle::Keep,
                       kInAirThrottle,    kEngineSwitch[i], kFuelCutoff[i],
                       kThrottleLever[i], kEngineState[i],  kExhaustTempC[i]};
    if (start == StartCondition::InAir) engine.throttle = EngineStart::Throttle::Set;
    if (start == StartCondition::GroundHot) engine.throttle = EngineStart::Throttle::IdleFloor;
    a.engine.Start(engine);
    a.hydraulics.Start(kHydPressure12[i], kHydPressure3[i]);
    a.lights.Start();
    a.dispatcher.Start(systems_on);
    a.bleed.Start(systems_on, kBleedSetting[i], kBleedPressure[i]);

    PublishSceneLight(a);
}

}  // namespace kestrum
