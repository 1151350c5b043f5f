// The four engine schedules against engine speed in percent.
#pragma once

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

    EngineTables();
    ~EngineTables();
    EngineTables(const EngineTables&) = delete;
    EngineTables& operator=(const EngineTables&) = delete;
};

}  // namespace kestrum
