// The hydraulic pressures and DC voltage B that the gear and the controls run on. The
// step reads them from G_Params; until the hydraulic and electrical systems compute them
// there, a test states them here and they are written before every step. This is the one
// place that changes when those systems own the values.
#pragma once

#include "plugin/global_params.h"

namespace kt {

struct Supplies {
    double p1 = 0.0, p2 = 0.0, p3 = 0.0;  // hydraulic pressures 1, 2, 3
    double dc_b = 0.0;                     // DC voltage B, V

    void ApplyTo(kestrum::Global_Params& g) const {
        g.hyd_pressure_1 = p1;
        g.hyd_pressure_2 = p2;
        g.hyd_pressure_3 = p3;
        g.dc_voltage_b = dc_b;
    }
};

}  // namespace kt
