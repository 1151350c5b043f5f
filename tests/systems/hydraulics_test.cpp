// The hydraulic update on the process-wide record, against the stand-in host; the pilot's
// hydraulic reset is the dispatcher's command 3025. dt = 0.01 s makes every rise (30) and
// decay (2) step exact in double.
#include <cmath>

#include <gtest/gtest.h>

#include "frame/command_dispatch.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"
#include "systems/hydraulics.h"

namespace {

using kestrum::Global_Params;
using kestrum::Hydraulics;

constexpr double kDt = 0.01;

class HydraulicsTest : public ::testing::Test {
protected:
    // Each case starts from the load state, also when the cases share one process.
    HydraulicsTest() {
        standin::Reset();
        h = Hydraulics();
        g = Global_Params{};
    }

    Hydraulics& h = kestrum::g_aircraft.hydraulics;
    Global_Params& g = G_Params;

    void Update(double left_brake = 0.0, double right_brake = 0.0) {
        kestrum::UpdateHydraulics(h, g, kDt, left_brake, right_brake);
    }
    void Run(int updates, double left_brake = 0.0, double right_brake = 0.0) {
        for (int i = 0; i < updates; ++i) Update(left_brake, right_brake);
    }
    void Reset() { kestrum::DispatchCommand(kestrum::g_aircraft, g, 3025, 1.0f); }
    void AllPressures(double p) { h.pressure1 = h.pressure2 = h.pressure3 = h.pressure4 = p; }
};

TEST_F(HydraulicsTest, PumpBringsPressureUpInOneSecond) {
    g.engine_speed = 55.0;
    Run(99);
    EXPECT_EQ(h.pump_pressure, 3000.0);
    EXPECT_EQ(h.pressure1, 2970.0);
    Update();
    EXPECT_EQ(h.pressure1, 3000.0);
    EXPECT_EQ(h.pressure2, 3000.0);
    EXPECT_EQ(h.pressure3, 3000.0);
    Run(10);  // and stays at the pump pressure
    EXPECT_EQ(h.pressure1, 3000.0);
    EXPECT_EQ(g.hyd_pressure_1, 3000.0);
    EXPECT_EQ(g.hyd_pressure_2, 3000.0);
    EXPECT_EQ(g.hyd_pressure_3, 3000.0);
    EXPECT_EQ(standin::CockpitArg(310), 0.75f);
    EXPECT_EQ(standin::CockpitArg(309), 0.75f);
    EXPECT_EQ(standin::CockpitArg(311), 0.75f);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsCaution], 0);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsWarning], 0);
}

TEST_F(HydraulicsTest, PumpPressureFollowsEngineSpeed) {
    g.engine_speed = 27.5;
    Update();
    EXPECT_EQ(h.pump_pressure, 1500.0);
    g.engine_speed = 120.0;
    Update();
    EXPECT_EQ(h.pump_pressure, 3000.0);
    g.engine_speed = -5.0;
    Update();
    EXPECT_EQ(h.pump_pressure, 0.0);
}

TEST_F(HydraulicsTest, PressureDecaysAt200PerSecondOnceTheEngineStops) {
    AllPressures(3000.0);
    g.engine_speed = 0.0;
    Run(670);  // 1660: not below the warning level yet
    EXPECT_EQ(h.pressure1, 1660.0);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsCaution], 0);
    Update();
    EXPECT_EQ(h.pressure1, 1658.0);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsCaution], 1);
    Run(828);
    EXPECT_EQ(h.pressure1, 2.0);
    Update();  // 15 s in all
    EXPECT_EQ(h.pressure1, 0.0);
    EXPECT_EQ(g.hyd_pressure_1, 0.0);
    Run(10);
    EXPECT_EQ(h.pressure1, 0.0);
}

TEST_F(HydraulicsTest, BrakePressureDrainsOnlyWithBrakeUse) {
    h.pressure3 = 2800.0;
    Run(1000);
    EXPECT_EQ(h.pressure3, 2800.0);
    Run(100, 1.0, 1.0);
    EXPECT_EQ(h.pressure3, 2600.0);
    Run(100, 1.0, 0.0);  // one brake drains at half the rate
    EXPECT_EQ(h.pressure3, 2500.0);
    EXPECT_EQ(g.hyd_pressure_3, 2500.0);
    EXPECT_EQ(standin::CockpitArg(311), static_cast<float>(2500.0 / 4000.0));
}

TEST_F(HydraulicsTest, TurbineDeploysOnAFailedPumpAndHoldsAfterItRecovers) {
    AllPressures(3000.0);
    g.engine_speed = 0.0;
    Run(24);
    EXPECT_DOUBLE_EQ(h.turbine_deployment, 0.24);
    EXPECT_TRUE(h.deploy_request);
    EXPECT_TRUE(h.turbine_hold_latch);
    EXPECT_EQ(g.flags[kestrum::kFlagTurbineOut], 0);
    Run(2);
    EXPECT_EQ(g.flags[kestrum::kFlagTurbineOut], 1);
    EXPECT_EQ(standin::ExternalArg(60), static_cast<float>(h.turbine_deployment));
    Run(100);
    EXPECT_EQ(h.turbine_deployment, 1.0);
    EXPECT_EQ(standin::ExternalArg(60), 1.0f);

    // Pump back: the hold latch keeps the turbine out while pressure 2 is above 800.
    g.engine_speed = 60.0;
    Run(100);
    EXPECT_EQ(h.turbine_deployment, 1.0);
    EXPECT_TRUE(h.deploy_request);

    // The reset with the pump above 1800 clears both turbine latches; it then retracts.
    Reset();
    EXPECT_FALSE(h.deploy_request);
    EXPECT_FALSE(h.turbine_hold_latch);
    Run(50);
    EXPECT_NEAR(h.turbine_deployment, 0.5, 1e-9);
    Run(60);
    EXPECT_EQ(h.turbine_deployment, 0.0);
    EXPECT_EQ(g.flags[kestrum::kFlagTurbineOut], 0);
}

TEST_F(HydraulicsTest, HeldTurbineRetractsOncePressure2FallsTo800) {
    g.engine_speed = 40.0;  // pump 2181.8: above 1500, so the latch alone keeps it out
    h.turbine_hold_latch = 1;
    h.low_engine_speed_latch = 1;  // pressure 2 drains toward the (zero) turbine speed
    h.pressure2 = 804.0;
    h.turbine_deployment = 1.0;
    Update();
    EXPECT_EQ(h.pressure2, 802.0);
    EXPECT_TRUE(h.deploy_request);
    EXPECT_EQ(h.turbine_deployment, 1.0);
    Update();
    EXPECT_EQ(h.pressure2, 800.0);
    EXPECT_FALSE(h.deploy_request);
    EXPECT_TRUE(h.turbine_hold_latch);  // only the reset clears it
    EXPECT_DOUBLE_EQ(h.turbine_deployment, 0.99);
}

TEST_F(HydraulicsTest, ResetClearsEachLatchOnlyUnderItsCondition) {
    struct Case {
        double engine_speed;
        double pump_pressure;
        bool deploy_request;
        bool low_latch_after;
        bool turbine_latches_after;
    };
    const Case cases[] = {
        {45.1, 1800.1, true, false, false},
        {45.0, 1800.1, true, true, false},   // 45 % is not above 45
        {46.0, 1800.0, true, false, true},   // pump exactly 1800 keeps the turbine latches
        {46.0, 3000.0, false, false, true},  // no deploy request: hold latch stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine_speed);
        SCOPED_TRACE(c.pump_pressure);
        h.low_engine_speed_latch = 1;
        h.turbine_hold_latch = 1;
        h.deploy_request = c.deploy_request ? 1 : 0;
        h.pump_pressure = c.pump_pressure;
        g.engine_speed = c.engine_speed;
        Reset();
        EXPECT_EQ(h.low_engine_speed_latch != 0, c.low_latch_after);
        EXPECT_EQ(h.turbine_hold_latch != 0, c.turbine_latches_after);
        if (c.deploy_request) {
            EXPECT_EQ(h.deploy_request != 0, c.turbine_latches_after);
        }
    }
}

TEST_F(HydraulicsTest, LowEngineSpeedLatchSetsBelow42Percent) {
    g.engine_speed = 42.0;
    Update();
    EXPECT_FALSE(h.low_engine_speed_latch);
    g.engine_speed = 41.9;
    Update();
    EXPECT_TRUE(h.low_engine_speed_latch);
    g.engine_speed = 100.0;  // stays set until the reset
    Update();
    EXPECT_TRUE(h.low_engine_speed_latch);
}

TEST_F(HydraulicsTest, LatchedPressure2SettlesAtTheTurbineSpeed) {
    g.engine_speed = 60.0;
    AllPressures(3000.0);
    h.low_engine_speed_latch = 1;
    h.turbine_speed = 1000.0;
    Run(1000);
    EXPECT_EQ(h.pressure2, 1000.0);  // not pump + turbine
    EXPECT_EQ(h.pressure1, 3000.0);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsCaution], 1);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsWarning], 0);

    // Without the latch it rises again toward the pump plus turbine; above the pump the
    // decay takes it back to 3000, so it stays within one rise step of 3000.
    h.low_engine_speed_latch = 0;
    Run(100);
    EXPECT_GE(h.pressure2, 3000.0);
    EXPECT_LE(h.pressure2, 3030.0);
}

TEST_F(HydraulicsTest, TurbineDeploysOnlyWhileThePumpIsBelow1500) {
    struct Case {
        double engine_speed;  // 27.5 % gives the pump exactly 1500
        bool deploys;
    };
    const Case cases[] = {{27.5, false}, {27.4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine_speed);
        h = Hydraulics();
        AllPressures(3000.0);
        g.engine_speed = c.engine_speed;
        Update();
        EXPECT_EQ(h.deploy_request != 0, c.deploys);
        EXPECT_EQ(h.turbine_hold_latch != 0, c.deploys);
        EXPECT_EQ(h.turbine_deployment, c.deploys ? kDt : 0.0);
    }
}

// The latch set by a low engine speed in one update holds pressure 2 from the next on.
TEST_F(HydraulicsTest, LowEngineSpeedLatchActsFromTheNextUpdate) {
    g.engine_speed = 41.0;  // pump 2236.4, above pressure 2
    h.pressure2 = 1000.0;
    Update();
    EXPECT_EQ(h.pressure2, 1030.0);  // still rising toward the pump
    EXPECT_TRUE(h.low_engine_speed_latch);
    Update();
    EXPECT_EQ(h.pressure2, 1028.0);  // now draining toward the (zero) turbine speed
}

// Pressure 4 rises toward the pump plus the turbine and, above the pump, decays only while
// the new pressure 2 is above the turbine speed.
TEST_F(HydraulicsTest, Pressure4FollowsThePumpPlusTheTurbine) {
    struct Case {
        const char* name;
        double pressure2, pressure4;
        double pressure2_after, pressure4_after;
    };
    // Pump 1500, turbine speed 1000.
    const Case cases[] = {
        {"below the pump: rises", 1500.0, 1000.0, 1530.0, 1030.0},
        {"above the pump, pressure 2 up to the turbine: to pump + turbine", 900.0, 2490.0,
         930.0, 2500.0},
        {"above the pump, pressure 2 rising past the turbine: decays", 990.0, 2490.0,
         1020.0, 2488.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h = Hydraulics();
        g.engine_speed = 27.5;
        h.turbine_speed = 1000.0;
        h.pressure2 = c.pressure2;
        h.pressure4 = c.pressure4;
        Update();
        EXPECT_EQ(h.pressure2, c.pressure2_after);
        EXPECT_EQ(h.pressure4, c.pressure4_after);
    }
}

TEST_F(HydraulicsTest, Flag6NeedsAllThreeLowPressures) {
    g.engine_speed = 0.0;
    h.pressure1 = h.pressure2 = 1000.0;
    h.pressure4 = 900.0;
    Update();  // pressure 4 at 898
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsWarning], 0);
    Run(49);   // 800
    EXPECT_EQ(h.pressure4, 800.0);
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsWarning], 0);
    Update();
    EXPECT_EQ(g.flags[kestrum::kFlagHydraulicsWarning], 1);
}

// The air-driven turbine: its speed from the equivalent airspeed while it is deployed
// beyond 0.8, and its animation phase (outside-model argument 61), sent every update.
TEST_F(HydraulicsTest, TurbineSpeedFollowsTheAirspeedUpTo61MetresPerSecond) {
    struct Case {
        double eas_mps, speed;
    };
    const Case cases[] = {{0.0, 0.0},
                          {35.0, 35.0 / 61.0 * 3000.0},
                          {50.0, 50.0 / 61.0 * 3000.0},
                          {150.0, 3000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eas_mps);
        h.turbine_deployment = 1.0;
        h.turbine_speed = 1234.0;
        kestrum::UpdateAirDrivenTurbine(h, c.eas_mps, 0.0);
        EXPECT_NEAR(h.turbine_speed, c.speed, 1e-9);
    }
    EXPECT_EQ(h.turbine_speed, 3000.0);  // the last case is held at the top exactly
}

TEST_F(HydraulicsTest, TurbineTurnsOnlyWhenDeployedBeyond0_8) {
    // Exactly 0.8 is not beyond: no speed, and the phase (here at 1) stands still.
    h.turbine_deployment = 0.8;
    h.turbine_phase = 1.0;
    h.turbine_speed = 1234.0;
    kestrum::UpdateAirDrivenTurbine(h, 35.0, 0.0);
    EXPECT_EQ(h.turbine_speed, 0.0);
    EXPECT_EQ(h.turbine_phase, 1.0);
    EXPECT_EQ(standin::ExternalArg(61), 1.0f);
    EXPECT_EQ(standin::ExternalArgWrites(61), 1);  // sent whether it turns or not

    h.turbine_deployment = std::nextafter(0.8, 1.0);
    kestrum::UpdateAirDrivenTurbine(h, 35.0, 0.0);
    EXPECT_EQ(h.turbine_speed, 35.0 / 61.0 * 3000.0);
    EXPECT_EQ(h.turbine_phase, 0.0);  // exactly 1 wraps
}

TEST_F(HydraulicsTest, TurbinePhaseAdvancesByAirspeedTimesDtOverSevenAndWraps) {
    struct Case {
        double eas_mps, dt, phase, after;
    };
    const Case cases[] = {
        {35.0, 0.01, 0.5, 0.55},    // 5 turns of phase per second at 35 m/s
        {35.0, 0.01, 0.98, 0.03},   // 1.03 wraps to 0.03
        {50.0, 0.007, 0.98, 0.03},  // EAS x dt / 7 = 0.05
        {50.0, 0.007, 0.90, 0.95},
        {150.0, 0.007, 0.2, 0.35},
        {35.0, 0.0, 1.0, 0.0},      // exactly 1 wraps
        {35.0, 1.0, 0.0, 1.0},      // 5 less one turn is still beyond 1: held at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eas_mps << " " << c.dt << " " << c.phase);
        h.turbine_deployment = 1.0;
        h.turbine_phase = c.phase;
        kestrum::UpdateAirDrivenTurbine(h, c.eas_mps, c.dt);
        EXPECT_NEAR(h.turbine_phase, c.after, 1e-9);
        EXPECT_EQ(standin::ExternalArg(61), static_cast<float>(h.turbine_phase));
    }
}

}  // namespace
