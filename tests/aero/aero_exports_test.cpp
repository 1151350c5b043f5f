// The aerodynamics as the host sees it: state in through the intake exports, one step,
// forces, moment and shake back through the read-back exports.
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

constexpr double kPi = 3.14159265358979323846;
constexpr double kS = 16.689;
constexpr double kC = 1.880362;
constexpr double kB = 9.398;

struct Force {
    double x, y, z, px, py, pz;
};

class AeroExports : public PluginTest {
protected:
    // Drains every force the host would read; the engine's thrust elements, which come
    // first and sit at its thrust point (-5, 0, 0), are left out.
    std::vector<Force> DrainAero() const {
        std::vector<Force> out;
        Force f{};
        while (fm().add_local_force_component(f.x, f.y, f.z, f.px, f.py, f.pz)) {
            if (f.px == -5.0 && f.py == 0.0 && f.pz == 0.0) continue;
            out.push_back(f);
        }
        return out;
    }
    void Moment(double& x, double& y, double& z) const {
        x = y = z = 7.0;
        fm().add_local_moment(x, y, z);
    }
    void PushEvent(float param) const {
        kt::SimEvent e{};
        e.type = 4;
        e.params[0] = param;
        ASSERT_TRUE(fm().push_simulation_event(&e));
    }
};

TEST_F(AeroExports, AtRestTheHostGetsSevenZeroForcesNewestFirst) {
    plugin.SeaLevelAtmosphere();
    plugin.BodyState(0.0, 0.0, 0.0);
    fm().simulate(0.006);
    const std::vector<Force> forces = DrainAero();
    ASSERT_EQ(forces.size(), 7u);
    // Appended nose, left main, right main, left and right speed brake, tail, main force;
    // read back from the end.
    const double points[7][3] = {{0.0, 0.0, 0.0},    {-4.6, 0.3, 0.0},     {-3.5, 0.0, 0.68},
                                 {-3.5, 0.0, -0.68}, {-0.05, -1.2, 1.88},  {-0.05, -1.2, -1.88},
                                 {3.78, -1.3, 0.0}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(forces[i].px, points[i][0]) << i;
        EXPECT_EQ(forces[i].py, points[i][1]) << i;
        EXPECT_EQ(forces[i].pz, points[i][2]) << i;
        EXPECT_EQ(forces[i].x, 0.0) << i;
        EXPECT_EQ(forces[i].y, 0.0) << i;
        EXPECT_EQ(forces[i].z, 0.0) << i;
    }
    double f[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(fm().add_local_force_component(f[0], f[1], f[2], f[3], f[4], f[5]));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], i + 1.0);  // nothing written once empty
    double mx, my, mz;
    Moment(mx, my, mz);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(my, 0.0);
    EXPECT_EQ(mz, 0.0);
    EXPECT_EQ(fm().get_shake_amplitude(), 0.0);
}

TEST_F(AeroExports, UndrainedRecordsAccumulateUpToSixteenStepsKeepingTheNewest) {
    plugin.SeaLevelAtmosphere();
    plugin.BodyState(0.0, 0.0, 0.0);
    fm().simulate(0.006);
    fm().simulate(0.006);
    EXPECT_EQ(DrainAero().size(), 14u);
    // Twenty steps at rising airspeed, never drained: the newest 16 steps remain, and the
    // host reads the latest step's main force first.
    for (int step = 1; step <= 20; ++step) {
        plugin.BodyState(10.0 * step, 0.0, 0.0);
        fm().simulate(0.006);
    }
    const std::vector<Force> forces = DrainAero();
    ASSERT_EQ(forces.size(), 7u * 16u);
    const double q_last = 0.5 * 1.225 * 200.0 * 200.0;
    EXPECT_EQ(forces.front().px, 0.0);
    EXPECT_NEAR(forces.front().x, -0.0265 * q_last * kS, 1e-6);
    const double q_oldest = 0.5 * 1.225 * 50.0 * 50.0;  // step 5
    EXPECT_EQ(forces.back().px, 3.78);  // that step's nose-gear record, read last
    EXPECT_NEAR(forces[forces.size() - 7].x, -0.0265 * q_oldest * kS, 1e-6);
}

TEST_F(AeroExports, InLevelFlightTheMainForceAndMomentComeFromTheTables) {
    plugin.SeaLevelAtmosphere();
    plugin.BodyState(100.0, 0.0, 0.0);
    fm().simulate(0.006);
    const double q_pa = 0.5 * 1.225 * 100.0 * 100.0;
    const std::vector<Force> forces = DrainAero();
    ASSERT_EQ(forces.size(), 7u);
    EXPECT_NEAR(forces[0].x, -0.0265 * q_pa * kS, 1e-6);  // drag_alpha at 0
    EXPECT_NEAR(forces[0].y, 0.04 * q_pa * kS, 1e-6);     // lift_alpha at 0
    double mx, my, mz;
    Moment(mx, my, mz);
    EXPECT_NEAR(mz, q_pa * kS * 0.105 * kC, 1e-6);  // pitch_alpha at 0
    EXPECT_EQ(fm().get_shake_amplitude(), 0.0);
}

TEST_F(AeroExports, AtLowForwardSpeedTheTablesReadZeroDegreesButTheRotationKeepsTheHostsAngle) {
    plugin.SeaLevelAtmosphere();
    // Falling at 100 m/s with 30 degrees of angle of attack and almost no forward speed: the
    // step resets the angle in degrees to 0, the angle in radians stays the host's.
    const double alpha = 30.0 * kPi / 180.0;
    plugin.BodyState(0.0, -100.0, 0.0, alpha);
    fm().simulate(0.006);
    ASSERT_EQ(g().aoa_deg, 0.0);
    ASSERT_EQ(g().aoa_rad, alpha);
    const double qs = 0.5 * 1.225 * 100.0 * 100.0 * kS;
    const std::vector<Force> forces = DrainAero();
    ASSERT_EQ(forces.size(), 7u);
    // Main force: the tables at 0 degrees (drag 0.0265, lift 0.04), turned by 30 degrees.
    EXPECT_NEAR(forces[0].x, -(std::cos(alpha) * 0.0265 - std::sin(alpha) * 0.04) * qs, 1e-6);
    EXPECT_NEAR(forces[0].y, (std::cos(alpha) * 0.04 + std::sin(alpha) * 0.0265) * qs, 1e-6);
    // Tail: its angle is the reset 0 degrees less the stabilator (still at rest), where
    // both tail tables are 0.
    ASSERT_EQ(fm().get_param(10004), 0.0);
    EXPECT_EQ(forces[1].px, -4.6);
    EXPECT_EQ(forces[1].x, 0.0);
    EXPECT_EQ(forces[1].y, 0.0);
    double mx, my, mz;
    Moment(mx, my, mz);
    EXPECT_NEAR(mz, qs * 0.105 * kC, 1e-6);  // pitch_alpha at 0 degrees
}

TEST_F(AeroExports, SideslipAndBodyRatesArriveInDegreesAndTheAerodynamicSignConvention) {
    plugin.SeaLevelAtmosphere();
    // Host order of the rates: about x (roll p), about y (yaw, the negative of r), about z
    // (pitch q). A host yaw rate of -0.1 rad/s is r = +0.1 rad/s.
    const double beta = 10.0 * kPi / 180.0;
    const double p = 0.2, q = 0.1, r = 0.1;
    fm().set_current_state_body_axis(0, 0, 0, 100.0, 0, 0, 0, 0, 0, 0, 0, 0, p, -r, q, 0, 0, 0,
                                     0.0, beta);
    fm().simulate(0.006);
    const double q_pa = 0.5 * 1.225 * 100.0 * 100.0;
    const double qs = q_pa * kS;
    const double kb = kB / 200.0;
    const double kc = kC / 200.0;
    // The roll and yaw surfaces as this step left them, each weighed by its table at 0 degrees.
    const double da = fm().get_param(10005);
    const double dr = fm().get_param(10006);
    // Tables at (0, 10) degrees.
    const double cy = -0.2172 + 0.0197 * da + 0.0821 * dr + kb * 0.981 * r + kb * 0.0055 * p;
    const double cn = 0.042 + -0.0094 * da + -0.0445 * dr + kb * -0.414 * r + kb * -0.0075 * p;
    const double cl = -0.0183 + -0.0352 * da + 0.0145 * dr + kb * -0.0224 * r + kb * -0.345 * p;
    // Pitch damping at the equivalent airspeed of 100 m/s at sea level.
    const double kq = 1.5 + (100.0 * 1.943844 - 150.0) / 150.0;
    const double cm = kc * -34.0 * q * kq + 0.105;
    const std::vector<Force> forces = DrainAero();
    ASSERT_EQ(forces.size(), 7u);
    EXPECT_NEAR(forces[0].z, qs * cy, 1e-6);
    double mx, my, mz;
    Moment(mx, my, mz);
    EXPECT_NEAR(mx, qs * cl * kB, 1e-6);
    EXPECT_NEAR(my, -(qs * cn * kB), 1e-6);
    // The step derives the equivalent airspeed isentropically: within a few parts in 10^8
    // of the true airspeed here, so of the kq written above.
    EXPECT_NEAR(mz, qs * cm * kC, 1e-2);
}

TEST_F(AeroExports, TheEventKickTakes120000NewtonMetresOffThePitchingMoment) {
    plugin.SeaLevelAtmosphere();
    plugin.BodyState(0.0, 0.0, 0.0);
    PushEvent(2.0f);
    fm().simulate(0.006);
    double mx, my, mz;
    Moment(mx, my, mz);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(mz, -120000.0);
    // The moment is rebuilt every step; other event parameters leave it alone.
    for (float e : {1.0f, 3.0f}) {
        PushEvent(e);
        fm().simulate(0.006);
        Moment(mx, my, mz);
        EXPECT_EQ(mz, 0.0) << e;
    }
}

TEST_F(AeroExports, AngleOfAttackBuffetInTheAirNotOnTheGround) {
    plugin.SeaLevelAtmosphere();
    // 15 degrees reads 24 indexer units: halfway up the buffet ramp.
    plugin.BodyState(100.0, 0.0, 0.0, 15.0 * kPi / 180.0);
    fm().simulate(0.006);
    EXPECT_NEAR(g().aoa_units, 24.0, 1e-12);
    EXPECT_NEAR(fm().get_shake_amplitude(), 0.45, 1e-12);
    plugin.Struts(0.1);
    fm().simulate(0.006);
    EXPECT_EQ(fm().get_shake_amplitude(), 0.0);
}

}  // namespace
