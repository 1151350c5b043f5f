// The air-driven turbine as the step drives it, on the process-wide records: its speed
// from the equivalent airspeed while it is deployed beyond 0.8, and its animation phase
// (outside-model argument 61). The engine is at rest, so the pump gives nothing and the
// turbine stays out on pressure 2.
#include <cmath>

#include <gtest/gtest.h>

#include "host_link/host_interface.h"
#include "plugin/aircraft.h"
#include "plugin/global_params.h"
#include "sim/step.h"
#include "standin_host/standin.h"

namespace {

using kestrum::g_aircraft;

class TurbineInTheStep : public ::testing::Test {
protected:
    TurbineInTheStep() {
        standin::Reset();
        ed_fm_set_atmosphere(0.0, 288.15, 340.294, 1.225, 101325.0, 0.0, 0.0, 0.0);
    }

    kestrum::Hydraulics& h = g_aircraft.hydraulics;

    // One step at body speed vx with the turbine given the deployment and phase. At sea
    // level the equivalent airspeed is vx to within the air data's rounding (about 1e-6 m/s
    // at 35 m/s, which the tolerances below allow for). Pressure 2 is well above 800, so a
    // deployed turbine stays out and, with dt = 0, keeps its deployment.
    void StepWith(double deployment, double phase, double vx, double dt) {
        ed_fm_set_current_state_body_axis(0, 0, 0, vx, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0);
        h.pressure1 = h.pressure2 = h.pressure3 = h.pressure4 = 3000.0;
        h.turbine_deployment = deployment;
        h.turbine_phase = phase;
        h.turbine_speed = 1234.0;
        kestrum::SimulateStep(g_aircraft, dt);
    }
};

TEST_F(TurbineInTheStep, SpeedFollowsTheAirspeedUpTo61MetresPerSecond) {
    struct Case {
        double vx, speed;
    };
    const Case cases[] = {{0.0, 0.0}, {35.0, 35.0 / 61.0 * 3000.0}, {150.0, 3000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx);
        StepWith(1.0, 0.5, c.vx, 0.0);
        ASSERT_NEAR(g_aircraft.air.eas_ms, c.vx, 1e-5);
        EXPECT_NEAR(h.turbine_speed, c.speed, 1e-3);
    }
    EXPECT_EQ(h.turbine_speed, 3000.0);  // the last case is held at the top exactly
}

TEST_F(TurbineInTheStep, TurnsOnlyWhenDeployedBeyond0_8) {
    // Exactly 0.8 is not beyond: no speed, and the phase (here at 1) stands still.
    StepWith(0.8, 1.0, 35.0, 0.0);
    EXPECT_EQ(h.turbine_speed, 0.0);
    EXPECT_EQ(h.turbine_phase, 1.0);
    EXPECT_EQ(standin::ExternalArg(61), 1.0f);
    EXPECT_EQ(standin::ExternalArgWrites(61), 1);  // sent whether it turns or not

    StepWith(std::nextafter(0.8, 1.0), 1.0, 35.0, 0.0);
    EXPECT_NEAR(h.turbine_speed, 35.0 / 61.0 * 3000.0, 1e-3);
    EXPECT_EQ(h.turbine_phase, 0.0);
}

TEST_F(TurbineInTheStep, PhaseAdvancesByAirspeedTimesDtOverSevenAndWraps) {
    struct Case {
        double phase, dt, after;  // at 35 m/s: 5 turns of phase per second of dt
    };
    const Case cases[] = {
        {0.5, 0.01, 0.55},
        {0.98, 0.01, 0.03},  // 1.03 wraps to 0.03
        {1.0, 0.0, 0.0},     // exactly 1 wraps
        {0.0, 1.0, 1.0},     // 5 less one turn is still beyond 1: held at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        SCOPED_TRACE(c.dt);
        StepWith(1.0, c.phase, 35.0, c.dt);
        EXPECT_NEAR(h.turbine_phase, c.after, 1e-6);
        EXPECT_EQ(standin::ExternalArg(61), static_cast<float>(h.turbine_phase));
    }
}

}  // namespace
