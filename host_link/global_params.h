// Global_Params: the exported scratch board through which the subsystems hand each other
// per-step values. Laid out exactly in the order and with the types of the host-visible
// record (size 288, natural alignment).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_link/export.h"

namespace kestrum {

constexpr int kFlagCount = 54;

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
