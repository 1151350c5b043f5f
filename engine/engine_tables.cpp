/*
 * Builds the four schedules from the data arrays, then settles once whether each lookup group
 * matches its compile-time axis. Those tests read the built tables, so they come last; the
 * destructor releases the tables in reverse order.
 */
#include "engine/engine_tables.h"

#include "engine/engine_data.h"

namespace kestrum {

EngineTables::EngineTables() {
    using namespace engine_data;
    BuildTable(fuel_flow_lbh, kFuelFlowLbH, {{kSpeedA, kSpeedACount}});
    BuildTable(thrust, kThrustLbf, {{kSpeedB, kSpeedBCount}});
    BuildTable(epr, kEpr, {{kSpeedC, kSpeedCCount}});
    BuildTable(egt, kEgtC, {{kSpeedC, kSpeedCCount}});
    thrust_fits = OneAxisGroupFits(kThrustAxis, ThrustGroup(*this));
    fuel_flow_fits = OneAxisGroupFits(kFuelFlowAxis, FuelFlowGroup(*this));
    speed_c_fits = OneAxisGroupFits(kSpeedCAxis, SpeedCGroup(*this));
}

EngineTables::~EngineTables() {
    egt.release();
    epr.release();
    thrust.release();
    fuel_flow_lbh.release();
}

}  // namespace kestrum
