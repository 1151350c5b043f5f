// The step's items on hydraulic pressures and turbine states that no export sets: the
// positioner's retraction threshold, and the air-driven turbine running on the deployment
// the hydraulics left in the same step and on the equivalent airspeed of the air data (the
// turbine's own model is tested with the hydraulics). The step is driven through its
// exports; the process-wide records are reached directly for the inputs.
#include <cmath>

#include <gtest/gtest.h>

#include "host_link/host_interface.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"
#include "tests/controls/supplies.h"

namespace {

using kestrum::g_aircraft;
using kt::EngineSpeedForPump;

class FrameStep : public kt::SuppliedStep {
protected:
    kestrum::Positioner& positioner = g_aircraft.positioner;
    kestrum::Hydraulics& hydraulics = g_aircraft.hydraulics;
};

TEST_F(FrameStep, PositionerRetractsOnlyAbove1500OfPressureOne) {
    supplies.engine_pct = EngineSpeedForPump(1500.0);
    positioner.positioner_switch = 1;
    Run(200);  // 1.2 s: extended at 1 per second, with or without pressure
    ASSERT_EQ(G_Params.hyd_pressure_1, 1500.0);
    EXPECT_EQ(positioner.position, 1.0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagPositionerTransit], 0);

    positioner.positioner_switch = 0;  // exactly 1500: it stays out
    Run(100);
    EXPECT_EQ(positioner.position, 1.0);

    supplies.engine_pct = EngineSpeedForPump(1501.0);
    Run(100);  // 0.6 s at 1 per second
    ASSERT_GT(G_Params.hyd_pressure_1, 1500.0);
    EXPECT_NEAR(positioner.position, 0.4, 1e-9);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagPositionerTransit], 1);
}

TEST_F(FrameStep, AirDrivenTurbineRunsOnThisStepsDeploymentAndEquivalentAirspeed) {
    struct Case {
        double deployment, eas_mps, dt, phase_before;
        double speed, phase_after;
    };
    // EAS x dt / 7 = 0.05 in the first row; 61 m/s and above give full speed. Without
    // pressure the hydraulics first retract the turbine by dt: at 0.8 after that (and
    // below) it stands and its phase keeps its value.
    const Case cases[] = {
        {1.0, 50.0, 0.007, 0.98, 50.0 / 61.0 * 3000.0, 0.03},
        {0.8 + 0.007 + 1e-9, 150.0, 0.007, 0.2, 3000.0, 0.35},  // retracting, still beyond 0.8
        {0.8 + 0.007, 150.0, 0.007, 0.2, 0.0, 0.2},             // retracts to 0.8 exactly
        {0.5, 150.0, 0.007, 0.6, 0.0, 0.6},
    };
    for (const Case& c : cases) {
        Flight(c.eas_mps);
        hydraulics.turbine_deployment = c.deployment;
        hydraulics.turbine_phase = c.phase_before;
        hydraulics.turbine_speed = 1234.0;
        Run(1, c.dt);
        EXPECT_NEAR(hydraulics.turbine_speed, c.speed, 1e-6) << c.deployment << " " << c.eas_mps;
        EXPECT_NEAR(hydraulics.turbine_phase, c.phase_after, 1e-9) << c.phase_before;
        EXPECT_EQ(standin::ExternalArg(61), static_cast<float>(hydraulics.turbine_phase));
    }
}

}  // namespace
