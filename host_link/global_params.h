// Global_Params: the exported scratch board through which the subsystems hand each other
// per-step values. Laid out exactly in the order and with the types of the host-visible
// record (size 288, natural alignment).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_link/export.h"

namespace kestrum {

constexpr int kFlagCount = 54;

// The condition flags of G_Params by index, named after their lamps; the comment says who
// sets each (the warning lights' lamp table gives its class and cockpit arguments). Every
// writer and every test uses these names.
enum FlagIndex : int {
    kFlagEgtWarning = 0,              // engine: exhaust temperature above 669
    kFlagUnused1 = 1,                 // never set
    kFlagUnused2 = 2,                 // never set
    kFlagCabinAltitude = 3,           // cabin: cabin altitude above 7467.6 m
    kFlagEngineLimit = 4,             // engine: exhaust temperature above 650 or N1 at least 112
    kFlagEngineSpeedLowWarning = 5,   // engine: engine speed below 25
    kFlagHydraulicsWarning = 6,       // hydraulics: pressures 1 and 2 below 1660, 4 below 800
    kFlagGeneratorOff = 7,            // electrics: generator off line
    kFlagBleedLow = 8,                // bleed: low bleed pressure
    kFlagPositionerTransit = 9,       // frame: positioner between its end positions
    kFlagRunningUnarmed = 10,         // frame: engine speed at least 60 with the arming flag clear
    kFlagCanopyOpen = 11,             // frame: canopy not closed
    kFlagHydraulicsCaution = 12,      // hydraulics: pressure 1 or 2 below 1660
    kFlagUnused13 = 13,               // never set
    kFlagUnused14 = 14,               // never set
    kFlagLowFuel = 15,                // frame: low fuel
    kFlagTurbineOut = 16,             // hydraulics: air-driven turbine deployed beyond 0.25
    kFlagEgtCaution = 17,             // engine: exhaust temperature above 700
    kFlagEngineSpeedLowCaution = 18,  // engine: engine speed below 25
    kFlagN1Low = 19,                  // engine: N1 below 36
    kFlagParkingBrakeRunning = 20,    // landing gear: parking brake set at engine speed 65 or more
    kFlagUnused21 = 21,               // never set
    kFlagUnused22 = 22,               // never set
    kFlagUnused23 = 23,               // never set
    kFlagUnused24 = 24,               // never set
    kFlagUnused25 = 25,               // never set
    kFlagUnused26 = 26,               // never set
    kFlagUnused27 = 27,               // never set
    kFlagUnused28 = 28,               // never set
    kFlagSpeedBrakeOut = 29,          // speed brake: out
    kFlagSpeedBrakeFull = 30,         // speed brake: fully out
    kFlagInnerMarker = 31,            // device links: inner marker
    kFlagMiddleMarker = 32,           // device links: middle marker
    kFlagOuterMarker = 33,            // device links: outer marker
    kFlagLaunchBarLocked = 34,        // landing gear: launch bar down, switch set, weight on wheels
    kFlagHalfFlaps = 35,              // flaps
    kFlagFullFlaps = 36,              // flaps: full flaps
    kFlagGearTransit = 37,            // landing gear: a leg in transit
    kFlagNoseDown = 38,               // landing gear: nose leg down
    kFlagLeftDown = 39,               // landing gear: left leg down
    kFlagRightDown = 40,              // landing gear: right leg down
    kFlagGearTransitCopy = 41,        // landing gear: a leg in transit
    kFlagStarterReady = 42,           // engine: starter ready
    kFlagStarterAndFan = 43,          // engine: N1 above 10 with the starter engaged
    kFlagHighGainSteering = 44,       // landing gear: steering high gain
    kFlag45 = 45,                     // landing gear: flag-45 switch with nose and right legs down
    kFlagUnused46 = 46,               // never set
    kFlagUnused47 = 47,               // never set
    kFlagUnused48 = 48,               // never set
    kFlagUnused49 = 49,               // never set
    kFlagUnused50 = 50,               // never set
    kFlagUnused51 = 51,               // never set
    kFlagWheelsWarning = 52,          // landing gear: wheels warning
    kFlagUnused53 = 53,               // never set
};
static_assert(kFlagUnused53 + 1 == kFlagCount, "one name per flag");

struct Global_Params {
    double body_vx;             // 0  body-axis velocity, m/s
    double body_vy;             // 1
    double body_vz;             // 2
    double pitch_rad;           // 3
    double roll_rad;            // 4
    double heading_rad;         // 5  yaw angle
    double aoa_deg;             // 6  reset to 0 by the step at low speed
    double aoa_rad;             // 7
    double aoa_units;           // 8  angle-of-attack indexer value
    double world_vx;            // 9  host world frame velocity
    double world_vy;            // 10 vertical
    double world_vz;            // 11
    double height_agl_m;        // 12 altitude minus surface height
    double height_agl_ft;       // 13
    double event_param;         // 14 first parameter of the last accepted event
    double event_state;         // 15 0, 1 or 2: what the next pop returns
    double nose_leg;            // 16 0 up .. 1 down
    double left_leg;            // 17
    double right_leg;           // 18
    std::uint8_t weight_on_wheels;  // 19 any strut compressed
    double dc_voltage_a;        // 20 DC bus voltage, V
    double dc_voltage_b;        // 21 generator bus voltage, V
    double spare_voltage_1;     // 22 always 0
    double spare_voltage_2;     // 23 always 0
    double hyd_pressure_1;      // 24
    double hyd_pressure_2;      // 25
    double hyd_pressure_3;      // 26
    double yaw_input;           // 27 pedals -1 .. 1
    double engine_speed;        // 28 N, percent (the engine publishes it before its update)
    std::uint8_t flags[kFlagCount];  // 29 condition flags 0 .. 53
};

static_assert(sizeof(Global_Params) == 288, "host-visible layout");
static_assert(offsetof(Global_Params, weight_on_wheels) == 152, "host-visible layout");
static_assert(offsetof(Global_Params, dc_voltage_a) == 160, "host-visible layout");
static_assert(offsetof(Global_Params, flags) == 232, "host-visible layout");

}  // namespace kestrum

// The exported instance; all fields zero at load.
KESTRUM_EXPORT kestrum::Global_Params G_Params;
