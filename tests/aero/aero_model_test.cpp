// The aerodynamic model on its own: the air data and the inputs set directly, both phases
// run, and the coefficients, force records, moment and shake read back. Expected numbers
// come from the data sheet's values, written here as literals.
#include "aero/aero_model.h"

#include <cmath>

#include <gtest/gtest.h>

#include "controls/flight_controls.h"
#include "flight_state/air_data.h"

namespace {

using kestrum::AeroAngles;
using kestrum::AeroModel;
using kestrum::AirData;
using kestrum::ControlSurfaces;
using kestrum::FlightState;
using kestrum::ForceRecord;
using kestrum::GearLegPositions;

constexpr double kPi = 3.14159265358979323846;
constexpr double kS = 16.689;      // reference area, m^2
constexpr double kC = 1.880362;    // reference chord, m
constexpr double kB = 9.398;       // reference span, m

// GoogleTest builds a new fixture for each test, so the lagged indication and the force list start
// fresh there. Within one test they carry over from Run to Run, as do the inputs, so a value set
// for one case stays until it is set again.
class Model : public ::testing::Test {
protected:
    AirData air;
    // The model reads the air data through this reference, which is why Run never passes it.
    // Members are constructed in declaration order, so air has to stay above m.
    AeroModel m{air};
    FlightState state;
    ControlSurfaces surfaces;
    GearLegPositions legs{0.0, 0.0, 0.0};
    AeroAngles angles{0.0, 0.0, 0.0};
    bool on_ground = false;

    Model() { Air(1000.0, 100.0); }

    // The four values are set independently and need not agree with each other, so a test can vary
    // one effect alone, even pressure at zero airspeed. The defaults keep Mach below the drag
    // rise.
    void Air(double q_pa, double tas_mps, double mach = 0.3, double eas_kt = 200.0) {
        air.dynamic_pressure_pa = q_pa;
        air.tas_mps = tas_mps;
        air.mach = mach;
        air.eas_kt = eas_kt;
    }
    // Sets degrees for the tables and radians for the rotation together. The indexer units stay as
    // they were, so buffet and stall tests set aoa_units themselves.
    void Alpha(double deg) {
        angles.aoa_deg = deg;
        angles.aoa_rad = deg * kPi / 180.0;
    }
    // The coefficients must come first, since the forces are built from them. Only the second
    // phase receives the surfaces, the legs and dt, so the control terms and the lag filter enter
    // there, and Cm is complete only after both.
    void Run(double dt = 0.01) {
        UpdateAeroCoefficients(m, state, angles, on_ground);
        BuildAeroForces(m, surfaces, state, angles, legs, dt);
    }
    // Record i (0 nose gear .. 6 main force) of the latest step.
    const ForceRecord& Record(std::size_t i) const { return m.forces[m.forces.size() - 7 + i]; }
    // Uses the pressure at the moment of the call, so call it before Air changes the conditions of
    // the step being checked. The defaults give 1000 * 16.689 = 16689 N.
    double Qs() const { return air.dynamic_pressure_pa * kS; }
};

TEST_F(Model, NoDynamicPressureMeansNoForceOrMomentAndOnlyTheAngleOfAttackBuffet) {
    Air(0.0, 50.0, 0.5, 0.0);
    Alpha(12.0);
    // Every input that could produce a force is made nonzero, so the zeros below can come only
    // from the pressure factor.
    state = {12.0, 8.0, 0.4, 0.3, 0.2};
    surfaces.speed_brake_norm = 1.0;
    surfaces.flap_norm = surfaces.slat_norm = 1.0;
    surfaces.aileron_norm = surfaces.rudder_norm = 0.5;
    legs = {1.0, 1.0, 1.0};
    angles.aoa_units = 24.0;
    Run();
    ASSERT_EQ(m.forces.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Record(i).force_x, 0.0) << i;
        EXPECT_EQ(Record(i).force_y, 0.0) << i;
        EXPECT_EQ(Record(i).force_z, 0.0) << i;
    }
    EXPECT_EQ(m.moment.x, 0.0);
    EXPECT_EQ(m.moment.y, 0.0);
    EXPECT_EQ(m.moment.z, 0.0);
    EXPECT_DOUBLE_EQ(m.shake_amplitude, 0.45);  // no speed-brake buffet without pressure
}

TEST_F(Model, AtZeroAirspeedTheRateTermsDropOutWithoutDividingByZero) {
    Air(0.0, 0.0, 0.0, 0.0);
    state = {0.0, 0.0, 1.0, 1.0, 1.0};
    // A rate factor divided by zero airspeed would be infinite, and infinity times zero pressure
    // is NaN, which fails every comparison with 0.0 below.
    Run();
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Record(i).force_x, 0.0) << i;
        EXPECT_EQ(Record(i).force_y, 0.0) << i;
    }
    EXPECT_EQ(m.moment.x, 0.0);
    EXPECT_EQ(m.moment.z, 0.0);
    // Even with pressure left over (the rate factors depend on the airspeed alone), the
    // coefficients hold no rate term and stay finite.
    Air(1000.0, 0.0, 0.0, 0.0);
    Run();
    EXPECT_EQ(m.Cm, 0.105);     // pitch_alpha at 0 degrees
    EXPECT_EQ(m.CA, 0.0);
    EXPECT_EQ(m.CB, 0.0);
    EXPECT_EQ(m.CY, 0.0);       // side_beta at (0, 0), no rate terms
    EXPECT_TRUE(std::isfinite(m.moment.x) && std::isfinite(m.moment.y));
}

TEST_F(Model, BuffetFromAngleOfAttackInTheAirAndFromTheSpeedBrakeAnywhere) {
    struct Case {
        bool ground;
        double u, sb, q_pa, shake;
    };
    // The angle-of-attack part ramps from 0 at 22 units to 0.9 at 26. The speed-brake part ramps
    // from 0 at 6000 Pa to 0.1 at 18000 Pa, scaled by the brake position. They add: 24 units with
    // full brake at 18000 Pa gives 0.45 + 0.1 = 0.55.
    const Case cases[] = {
        {true, 30.0, 0.0, 20000.0, 0.0},    // no angle-of-attack buffet on the ground
        {true, 30.0, 1.0, 6000.0, 0.0},
        {true, 30.0, 1.0, 12000.0, 0.05},
        {true, 30.0, 1.0, 18000.0, 0.1},
        {true, 30.0, 1.0, 40000.0, 0.1},
        {true, 30.0, 0.5, 18000.0, 0.05},
        {false, 20.0, 0.0, 1000.0, 0.0},
        {false, 22.0, 0.0, 1000.0, 0.0},
        {false, 24.0, 0.0, 1000.0, 0.45},
        {false, 26.0, 0.0, 1000.0, 0.9},
        {false, 35.0, 0.0, 1000.0, 0.9},
        {false, 24.0, 1.0, 18000.0, 0.55},
    };
    // The lag filter keeps moving from case to case, but shake reads the unfiltered units, so the
    // order of the cases does not matter.
    for (const Case& c : cases) {
        on_ground = c.ground;
        angles.aoa_units = c.u;
        surfaces.speed_brake_norm = c.sb;
        Air(c.q_pa, 100.0);
        Run();
        EXPECT_NEAR(m.shake_amplitude, c.shake, 1e-15)
            << "ground " << c.ground << " u " << c.u << " sb " << c.sb << " Q " << c.q_pa;
    }
}

TEST_F(Model, MachRaisesDragAndTucksTheNose) {
    struct Case {
        double mach, drag_factor, tuck;
    };
    // The drag factor climbs 12 per unit of Mach from 0.8 and holds at 1.6 from 0.85: at 0.82 it
    // is 1 + 0.02 * 12 = 1.24. The tuck falls 0.75 per unit from 0.82 and holds at -0.06 from 0.9.
    const Case cases[] = {
        {0.5, 1.0, 0.0},   {0.8, 1.0, 0.0},    {0.82, 1.24, 0.0}, {0.825, 1.3, -0.00375},
        {0.85, 1.6, -0.0225}, {0.86, 1.6, -0.03}, {0.9, 1.6, -0.06}, {1.3, 1.6, -0.06},
    };
    for (const Case& c : cases) {
        Air(1000.0, 100.0, c.mach);
        Run();
        // At zero angle of attack with no rates or high lift, the axial force is the drag.
        EXPECT_NEAR(-Record(6).force_x / Qs(), 0.0265 * c.drag_factor, 1e-14) << c.mach;
        EXPECT_NEAR(m.Cm, 0.105 + c.tuck, 1e-14) << c.mach;
    }
}

TEST_F(Model, PitchDampingGrowsFromOneAndAHalfToTwoAndAHalfWithAirspeed) {
    state.q = 0.1;
    const double kc = kC / 200.0;  // 100 m/s
    // The factor is 1.5 + (eas - 150) / 150, held between 1.5 and 2.5, so 225 kt gives 2.0. True
    // airspeed stays at 100 m/s, which keeps kc fixed. The first element must name std::pair, as
    // bare braces give the loop no type to deduce.
    for (const auto& [eas_kt, kq] : {std::pair{100.0, 1.5}, {150.0, 1.5}, {225.0, 2.0},
                                     {300.0, 2.5}, {450.0, 2.5}}) {
        Air(1000.0, 100.0, 0.3, eas_kt);
        Run();
        EXPECT_NEAR(m.Cm, kc * -34.0 * 0.1 * kq + 0.105, 1e-14) << eas_kt;
        EXPECT_NEAR(m.CA, kc * 1.9 * 0.1, 1e-14) << eas_kt;   // axial_q, undamped
        EXPECT_NEAR(m.CB, kc * -29.5 * 0.1, 1e-14) << eas_kt; // down_q
    }
}

TEST_F(Model, BeyondNinetyDegreesTheTablesHoldButTheRotationUsesTheTrueAngle) {
    Alpha(100.0);
    Run();
    EXPECT_EQ(m.results.drag_alpha(), 2.0964);
    EXPECT_EQ(m.results.lift_alpha(), 0.94);
    EXPECT_EQ(m.results.pitch_alpha(), 1.0584);
    EXPECT_EQ(m.results.side_beta, 0.0012);
    const double a = 100.0 * kPi / 180.0;
    // The cosine of 100 degrees is about -0.174, so the axial coefficient comes out near +1.29,
    // pointing forward. Rotating by a clamped 90 degrees would give 0.94 instead.
    EXPECT_NEAR(Record(6).force_x, -(std::cos(a) * 2.0964 - std::sin(a) * 0.94) * Qs(), 1e-9);
    EXPECT_NEAR(Record(6).force_y, (std::cos(a) * 0.94 + std::sin(a) * 2.0964) * Qs(), 1e-9);
    // The tail reads its own table at the unclamped 100 degrees: lift -0.26, drag 1.76.
    const double qt = 1000.0 * 4.43;
    EXPECT_NEAR(Record(5).force_x, -(std::cos(a) * 1.76 - std::sin(a) * -0.26) * qt, 1e-9);
    EXPECT_NEAR(Record(5).force_y, (std::sin(a) * 1.76 + std::cos(a) * -0.26) * qt, 1e-9);
    // Below the axis the tables hold at -20 degrees.
    Alpha(-40.0);
    Run();
    EXPECT_EQ(m.results.drag_alpha(), 0.1233);
    EXPECT_EQ(m.results.pitch_q(), -27.04);
}

TEST_F(Model, SideslipBeyondThirtyDegreesIsClampedToTheAxis) {
    state.beta_deg = -45.0;
    Run();
    EXPECT_EQ(m.results.side_beta, 0.618);
    EXPECT_EQ(m.results.yaw_beta, -0.1052);
    EXPECT_EQ(m.results.roll_beta, 0.0156);
}

TEST_F(Model, TheLaggedIndicationFollowsASteadyInputAndDrivesTheStallIncrement) {
    angles.aoa_units = 30.0;
    const double dt = 0.01;
    Run(dt);
    EXPECT_DOUBLE_EQ(m.filtered_indication, 30.0 * 4.0 * dt);
    EXPECT_EQ(m.shake_amplitude, 0.9);  // the buffet reads the unfiltered indication
    EXPECT_EQ(m.stall_pitch_increment, 0.0);
    // Each step moves the filter by 4 * dt = 0.04 of the remaining gap, so after n steps it stands
    // at 30 * (1 - 0.96^n). It passes 21 at step 30, where the stall increment begins, and 26 at
    // step 50, where the increment reaches its full -0.2.
    for (int n = 2; n <= 60; ++n) {
        Run(dt);
        const double y = 30.0 * (1.0 - std::pow(1.0 - 4.0 * dt, n));
        ASSERT_NEAR(m.filtered_indication, y, 1e-12) << n;
        const double stall = y <= 21.0 ? 0.0 : y >= 26.0 ? -0.2 : (y - 21.0) / 5.0 * -0.2;
        ASSERT_NEAR(m.stall_pitch_increment, stall, 1e-12) << n;
        // Cm already holds the increment of the same step, so the filter must advance before the
        // pitching moment is summed.
        ASSERT_NEAR(m.Cm, 0.105 + stall, 1e-12) << n;
    }
    EXPECT_GT(m.filtered_indication, 26.0);
    EXPECT_EQ(m.stall_pitch_increment, -0.2);
}

TEST_F(Model, SevenRecordsPerStepInOrderWithTheirPoints) {
    // Three different leg positions make a swapped record show up: at 1000 Pa a full leg gives
    // -260 N, so the left main at 0.5 gives -130 N.
    legs = {1.0, 0.5, 0.25};
    surfaces.speed_brake_norm = 1.0;
    surfaces.stabilator_deg = 5.0;  // tail angle -5: lift -0.52, drag 0.01
    Run();
    ASSERT_EQ(m.forces.size(), 7u);
    struct Expected {
        double fx, fy, x, y, z;
    };
    const double qt = 1000.0 * 4.43;
    const Expected expected[7] = {
        {-260.0, 0.0, 3.78, -1.3, 0.0},       // nose gear
        {-130.0, 0.0, -0.05, -1.2, -1.88},    // left main
        {-65.0, 0.0, -0.05, -1.2, 1.88},      // right main
        {-700.0, 0.0, -3.5, 0.0, -0.68},      // left speed brake
        {-700.0, 0.0, -3.5, 0.0, 0.68},       // right speed brake
        {-0.01 * qt, -0.52 * qt, -4.6, 0.3, 0.0},         // tail
        {-0.0265 * Qs(), 0.04 * Qs(), 0.0, 0.0, 0.0},     // main force
    };
    for (std::size_t i = 0; i < 7; ++i) {
        const ForceRecord& r = Record(i);
        EXPECT_NEAR(r.force_x, expected[i].fx, 1e-9) << i;
        EXPECT_NEAR(r.force_y, expected[i].fy, 1e-9) << i;
        EXPECT_EQ(r.force_z, 0.0) << i;
        EXPECT_EQ(r.point_x, expected[i].x) << i;
        EXPECT_EQ(r.point_y, expected[i].y) << i;
        EXPECT_EQ(r.point_z, expected[i].z) << i;
    }
    // The full speed brake adds 0.04 to the pitching moment.
    EXPECT_DOUBLE_EQ(m.Cm, 0.105 + 0.04);
    // The moment carries the coefficient part alone, about 4550 N m. The tail and gear forces add
    // nothing to it, as they are handed over with their own points.
    EXPECT_DOUBLE_EQ(m.moment.z, Qs() * (0.105 + 0.04) * kC);
}

TEST_F(Model, SideForceAndMomentsFromSideslipControlsAndRates) {
    state.beta_deg = 10.0;
    state.p = 0.2;
    state.r = 0.1;
    surfaces.aileron_norm = 1.0;
    surfaces.rudder_norm = 0.5;
    Run();
    // Span over twice the airspeed, 0.04699 s, turns rates in rad/s into the dimensionless form
    // the rate derivatives expect.
    const double kb = kB / 200.0;
    const double cy = -0.2172 + 0.0197 * 1.0 + 0.0821 * 0.5 + kb * 0.981 * 0.1 + kb * 0.0055 * 0.2;
    const double cn = 0.042 - 0.0094 * 1.0 - 0.0445 * 0.5 + kb * -0.414 * 0.1 + kb * -0.0075 * 0.2;
    const double cl =
        -0.0183 - 0.0352 * 1.0 + 0.0145 * 0.5 + kb * -0.0224 * 0.1 + kb * -0.345 * 0.2;
    EXPECT_NEAR(m.CY, cy, 1e-15);
    EXPECT_NEAR(m.Cn, cn, 1e-15);
    EXPECT_NEAR(m.Cl, cl, 1e-15);
    EXPECT_NEAR(Record(6).force_z, Qs() * cy, 1e-9);
    EXPECT_NEAR(m.moment.x, Qs() * cl * kB, 1e-9);
    EXPECT_NEAR(m.moment.y, -(Qs() * cn * kB), 1e-9);  // yawing moment about -y
}

TEST_F(Model, FlapsAddLiftAndDragInBodyAxesSlatsUnrotated) {
    surfaces.flap_norm = 1.0;
    surfaces.slat_norm = 1.0;
    Run();
    // The 0.14 and 0.7 turn with the angle of attack, while 0.02 and 0.25 do not. CB is subtracted
    // from the vertical force, so -0.45 here raises it. At 10 degrees CA becomes slightly
    // positive, about 0.0037.
    EXPECT_NEAR(m.CA, 0.02 - 0.14, 1e-15);
    EXPECT_NEAR(m.CB, 0.25 - 0.7, 1e-15);
    Alpha(10.0);
    Run();
    const double a = 10.0 * kPi / 180.0;
    EXPECT_NEAR(m.CA, 0.02 - (std::cos(a) * 0.14 - std::sin(a) * 0.7), 1e-15);
    EXPECT_NEAR(m.CB, 0.25 - (std::sin(a) * 0.14 + std::cos(a) * 0.7), 1e-15);
    // Main force with lift_alpha 0.58 and drag_alpha 0.17 at 10 degrees.
    EXPECT_NEAR(Record(6).force_y, ((std::cos(a) * 0.58 + std::sin(a) * 0.17) - m.CB) * Qs(),
                1e-9);
}

TEST_F(Model, UnreadRecordsAccumulateAndTheBoundKeepsTheNewestWholeSteps) {
    legs = {1.0, 1.0, 1.0};
    Run();
    Run();
    EXPECT_EQ(m.forces.size(), 14u);
    // 19 steps with a different pressure each; the list keeps the last 16 of them.
    constexpr int kSteps = 19;
    constexpr int kKept = 16;
    for (int step = 1; step <= kSteps; ++step) {
        Air(1000.0 * step, 100.0);
        Run();
    }
    ASSERT_EQ(m.forces.size(), 7u * kKept);
    EXPECT_EQ(m.forces.size(), m.forces.capacity());
    for (int k = 0; k < kKept; ++k) {
        // Steps 4 to 19 survive, so k = 0 is step 4 at 4000 Pa, with a nose gear force of -1040 N.
        // Dropping whole steps keeps each multiple of 7 on a nose record; Record depends on that
        // grouping too.
        const double q_pa = 1000.0 * (kSteps - kKept + 1 + k);
        EXPECT_NEAR(m.forces[7 * static_cast<std::size_t>(k)].force_x, -0.26 * q_pa, 1e-9) << k;
        EXPECT_EQ(m.forces[7 * static_cast<std::size_t>(k)].point_x, 3.78) << k;  // nose first
    }
    EXPECT_NEAR(m.forces.back().force_x, -0.0265 * 1000.0 * kSteps * kS, 1e-6);
}

}  // namespace
