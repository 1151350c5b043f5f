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
        ASSERT_TRUE(fm().push_simulation_event(e));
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
