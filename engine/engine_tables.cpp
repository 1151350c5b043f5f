#include "engine/engine_tables.h"

#include "engine/engine_data.h"

namespace kestrum {

EngineTables::EngineTables() {
    using namespace engine_data;
    BuildTable(fuel_flow_lbh, kFuelFlowLbH, {{kSpeedA, kSpeedACount}});
    BuildTable(thrust, kThrustLbf, {{kSpeedB, kSpeedBCount}});
    BuildTable(epr, kEpr, {{kSpeedC, kSpeedCCount}});
    BuildTable(egt, kEgtC, {{kSpeedC, kSpeedCCount}});
}

EngineTables::~EngineTables() {
    egt.release();
    epr.release();
    thrust.release();
    fuel_flow_lbh.release();
}

}  // namespace kestrum
