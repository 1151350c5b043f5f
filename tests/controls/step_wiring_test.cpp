// The step's wiring of the gear and the controls where it depends on fields that no export
// reaches yet (speed-brake switch, flap mode, trims): these tests drive the process-wide
// records directly and the step through ed_fm_simulate.
#include <gtest/gtest.h>

#include "plugin/aircraft.h"
#include "plugin/global_params.h"
#include "tests/controls/supplies.h"

extern "C" {
// These are declared by hand and must match the plug-in's definitions exactly. With C linkage the
// linker compares names only, so a wrong parameter list would go unnoticed.
void ed_fm_simulate(double dt);
void ed_fm_release();
void ed_fm_set_atmosphere(double h, double t, double a, double rho, double p, double wind_x,
                          double wind_y, double wind_z);
void ed_fm_set_current_state_body_axis(double, double, double, double vx, double vy,
                                       double vz, double, double, double, double, double,
                                       double, double, double, double, double, double,
                                       double, double aoa, double beta);
}

namespace {

using kestrum::g_aircraft;

class StepWiring : public ::testing::Test {
protected:
    kt::Supplies supplies;

    // The supplies are applied again before every step, so whatever a step does to them cannot
    // build up over a run. At the default dt, 20 steps make one second.
    void Run(int n, double dt = 0.05) {
        for (int i = 0; i < n; ++i) {
            supplies.ApplyTo(G_Params);
            ed_fm_simulate(dt);
        }
    }
    // Sea-level air and a body-axis speed, level flight.
    void Airspeed(double vx_ms) {
        // At standard sea-level density the equivalent airspeed equals the body speed, so a test
        // only has to convert m/s to knots.
        ed_fm_set_atmosphere(0.0, 288.15, 340.294, 1.225, 101325.0, 0.0, 0.0, 0.0);
        ed_fm_set_current_state_body_axis(0, 0, 0, vx_ms, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0);
    }
};

// The two speeds lie on either side of the blow-back limit in knots. Were m/s passed on instead,
// 200 would fall below the limit and the brake would extend in the first half.
TEST_F(StepWiring, SpeedBrakeSeesTheEquivalentAirspeedInKnots) {
    supplies.p1 = 3000.0;
    g_aircraft.controls.speed_brake.switch_position = 1.0;
    Airspeed(200.0);  // about 389 kt: blown back
    Run(60);
    EXPECT_EQ(g_aircraft.controls.surfaces.speed_brake_norm, 0.0);
    Airspeed(150.0);  // about 292 kt
    // 60 steps of 0.05 are 3 s, enough for the brake to travel all the way out and rest on exactly
    // 1.
    Run(60);
    EXPECT_EQ(g_aircraft.controls.surfaces.speed_brake_norm, 1.0);
    EXPECT_EQ(G_Params.flags[30], 1);
}

TEST_F(StepWiring, EmergencyFlapsNeedPressureThreeAbove1500) {
    Airspeed(100.0);
    g_aircraft.controls.flaps.mode = 0.0f;
    // Exactly on the limit, so the flaps must not move at all; half a unit more is enough to run
    // them fully out.
    supplies.p3 = 1500.0;
    Run(10);
    EXPECT_EQ(g_aircraft.controls.surfaces.flap_norm, 0.0);
    supplies.p3 = 1500.5;
    Run(200);
    EXPECT_EQ(g_aircraft.controls.surfaces.flap_norm, 1.0);
    EXPECT_EQ(G_Params.flags[36], 1);
}

TEST_F(StepWiring, RudderTrimNeedsDcVoltageB) {
    Airspeed(100.0);
    g_aircraft.controls.yaw.rudder_trim_switch = 1.0f;
    supplies.dc_b = 28.0;
    Run(100);
    // 100 steps move the trim by 0.1, which is 0.001 per step.
    EXPECT_NEAR(g_aircraft.controls.yaw.rudder_trim, 0.1, 1e-12);
    supplies.dc_b = 19.0;
    Run(1);
    // Losing the voltage does not freeze the trim: a single step puts it back to 0.
    EXPECT_EQ(g_aircraft.controls.yaw.rudder_trim, 0.0);
}

TEST_F(StepWiring, ReleaseReturnsInputsTrimsWashoutAndSpeedBrake) {
    // A reference to the process-wide record, so the checks after the release read the very fields
    // the release wrote.
    kestrum::FlightControls& c = g_aircraft.controls;
    supplies = {3000.0, 3000.0, 3000.0, 28.0};
    Airspeed(100.0);
    c.pitch.input = 0.3;
    c.roll.input = -0.2;
    G_Params.yaw_input = 0.4;
    c.pitch.trim_deg = 2.0;
    c.roll.trim = 0.5;
    c.yaw.rudder_trim = 0.25;
    c.yaw.rudder_trim_switch = -1.0f;
    c.speed_brake.switch_position = 1.0;
    g_aircraft.controls.state.r = 0.1;
    Run(20);
    // These guards matter: a value that was still 0 before the release would pass the checks below
    // without proving anything.
    ASSERT_NE(c.pitch.command_deg, 0.0);
    ASSERT_NE(c.roll.command_deg, 0.0);
    ASSERT_NE(c.yaw.washout_e, 0.0);
    ASSERT_NE(c.yaw.washout_i, 0.0);
    ASSERT_GT(c.speed_brake.actuator.current, 0.0);

    ed_fm_release();
    EXPECT_EQ(c.pitch.input, 0.0);
    EXPECT_EQ(c.roll.input, 0.0);
    EXPECT_EQ(G_Params.yaw_input, 0.0);
    EXPECT_EQ(c.pitch.trim_deg, 0.0);
    EXPECT_EQ(c.roll.trim, 0.0);
    EXPECT_EQ(c.yaw.rudder_trim, 0.0);
    EXPECT_EQ(c.yaw.rudder_trim_switch, 0.0f);
    EXPECT_EQ(c.pitch.command_deg, 0.0);
    EXPECT_EQ(c.roll.command_deg, 0.0);
    EXPECT_EQ(c.yaw.washout_e, 0.0);
    EXPECT_EQ(c.yaw.washout_i, 0.0);
    // The switch rests at -1, not 0. The actuator's target and current value are both cleared, so
    // the brake does not creep in or out on the next start.
    EXPECT_EQ(c.speed_brake.switch_position, -1.0);
    EXPECT_EQ(c.speed_brake.held_target, 0.0);
    EXPECT_EQ(c.speed_brake.actuator.target, 0.0);
    EXPECT_EQ(c.speed_brake.actuator.current, 0.0);
}

}  // namespace
