// The four engine schedules against engine speed in percent.
#pragma once

#include "engine/engine_data.h"
#include "numeric/last_call.h"
#include "numeric/lookup_table.h"

namespace kestrum {

struct EngineTables {
    LookupTable fuel_flow_lbh;  // engine_fuel_flow
    LookupTable thrust;     // engine_thrust, lbf
    LookupTable epr;        // engine_epr, pressure ratio
    LookupTable egt;        // engine_egt, deg C
    // The four tables' results for the last engine speed looked up.
    LastInputs<1> speed_inputs;
    double thrust_lbf = 0.0, temperature_c = 0.0, fuel_flow_lbph = 0.0, pressure_ratio = 0.0;
    // Whether each table is a table of the axis its lookup searches (settled when built).
    bool thrust_fits = false, fuel_flow_fits = false, speed_c_fits = false;

    EngineTables();
    ~EngineTables();
    EngineTables(const EngineTables&) = delete;
    EngineTables& operator=(const EngineTables&) = delete;
};

// The schedules' axes, checked ascending when this file compiles.
constexpr AscendingAxis kFuelFlowAxis = CheckedAxis(engine_data::kSpeedA);
constexpr AscendingAxis kThrustAxis = CheckedAxis(engine_data::kSpeedB);
constexpr AscendingAxis kSpeedCAxis = CheckedAxis(engine_data::kSpeedC);

// The lookup groups (see LookupOneAxisGroup), each table with the result it gives: the
// pressure ratio and the temperature share their axis, and so one search.
inline auto ThrustGroup(EngineTables& t) {
    return [&t](auto&& f) __attribute__((always_inline)) { f(t.thrust, t.thrust_lbf); };
}
inline auto FuelFlowGroup(EngineTables& t) {
    return [&t](auto&& f) __attribute__((always_inline)) {
        f(t.fuel_flow_lbh, t.fuel_flow_lbph);
    };
}
inline auto SpeedCGroup(EngineTables& t) {
    return [&t](auto&& f) __attribute__((always_inline)) {
        f(t.egt, t.temperature_c);
        f(t.epr, t.pressure_ratio);
    };
}

}  // namespace kestrum
