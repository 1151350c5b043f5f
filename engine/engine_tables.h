// The four engine schedules against engine speed in percent.
#pragma once

#include "numeric/lookup_table.h"

namespace kestrum {

struct EngineTables {
    LookupTable fuel_flow_lbh;  // engine_fuel_flow
    LookupTable thrust;     // engine_thrust, lbf
    LookupTable epr;        // engine_epr, pressure ratio
    LookupTable egt;        // engine_egt, deg C

    EngineTables();
    ~EngineTables();
    EngineTables(const EngineTables&) = delete;
    EngineTables& operator=(const EngineTables&) = delete;
};

}  // namespace kestrum
