// The step's pieces that depend on a running engine: cabin pressurisation, bleed air, the
// engine-without-arming caution, the force drain order and the indexed engine values.
#include <cmath>
#include <vector>

#include "tests/support/plugin.h"

namespace {

constexpr double kFeetPerMetre = 3.28084;
constexpr double kSeaLevelPa = 101325.0;

// An altitude in metres whose value in feet is exactly `feet` in double arithmetic.
double MetresForExactFeet(double feet) {
    double h = feet / kFeetPerMetre;
    while (h * kFeetPerMetre < feet) h = std::nextafter(h, 1e9);
    while (h * kFeetPerMetre > feet) h = std::nextafter(h, -1e9);
    return h;
}

class RunningEngine : public kt::PluginTest {
protected:
    void SetUp() override {
        plugin.SeaLevelAtmosphere();
        fm().set_internal_fuel(1000.0);
        fm().hot_start();
        plugin.Step(10);
    }
    void Altitude(double h) const {
        fm().set_atmosphere(h, 288.15 - 0.0065 * h, 340.0, 1.0,
                            kSeaLevelPa * std::pow(1.0 - 2.25577e-5 * h, 5.25588), 0, 0, 0);
    }
    double CabinAltitude() const {
        std::vector<float> args(400, 0.0f);
        fm().set_fc3_cockpit_draw_args_v2(args.data(), static_cast<int>(args.size()));
        return static_cast<double>(args[313]) * 15240.0;
    }
};

TEST_F(RunningEngine, CabinIsPressurisedAboveFiveThousandFeet) {
    ASSERT_GT(g().engine_speed, 40.0);
    const double h = 6000.0 / kFeetPerMetre;
    Altitude(h);
    plugin.Step();
    const double cabin = (h - 1524.0) * 15.0 / 35.0 + 1524.0;
    EXPECT_NEAR(CabinAltitude(), cabin, 0.01);  // float argument
    EXPECT_GT(fm().get_param(2131), 0.0);

    // Exactly 5000 ft keeps the previous cabin altitude; below it the cabin follows the
    // outside.
    Altitude(MetresForExactFeet(5000.0));
    plugin.Step();
    EXPECT_NEAR(CabinAltitude(), cabin, 0.01);
    Altitude(1000.0);
    plugin.Step();
    EXPECT_NEAR(CabinAltitude(), 1000.0, 0.01);

    // Above 40000 ft the cabin stays 6096 m below the aircraft.
    Altitude(13000.0);
    plugin.Step();
    EXPECT_NEAR(CabinAltitude(), 13000.0 - 6096.0, 0.01);
    EXPECT_EQ(g().flags[kestrum::kFlagCabinAltitude], 0);
}

TEST_F(RunningEngine, BleedPressureFollowsTheEngineSpeed) {
    // Just above idle the pressure is the scheduled fraction of full bleed.
    const double n = g().engine_speed;  // the speed the step's bleed computation used
    const double k = std::fmin(1.0, std::fmax(0.0, (n - 30.0) / 35.0));
    EXPECT_DOUBLE_EQ(fm().get_param(2102), kSeaLevelPa * 0.3 * k);
    EXPECT_EQ(g().flags[kestrum::kFlagBleedLow], 0);

    fm().set_command(2004, -1.0f);  // full throttle
    plugin.Step(3000);
    ASSERT_GE(g().engine_speed, 65.0);
    EXPECT_DOUBLE_EQ(fm().get_param(2102), kSeaLevelPa * 0.3);
}

TEST_F(RunningEngine, EngineAboveSixtyWithoutArmingRaisesTheCaution) {
    fm().set_command(2004, -1.0f);
    plugin.Step(2000);
    ASSERT_GE(g().engine_speed, 60.0);
    EXPECT_EQ(g().flags[kestrum::kFlagRunningUnarmed], 0);  // the hot start arms
    fm().set_command(3072, 0.0f);
    plugin.Step();
    EXPECT_EQ(g().flags[kestrum::kFlagRunningUnarmed], 1);
}

TEST_F(RunningEngine, ThrustIsDrainedFirstThenTheAerodynamicRecordsNewestFirst) {
    fm().set_command(2004, -1.0f);  // accelerating: every step's thrust is larger
    plugin.BodyState(100.0, 0.0, 0.0, 0.05);
    fm().simulate(0.006);
    fm().simulate(0.006);
    double x, y, z, px, py, pz;
    std::vector<double> thrust;
    int aero = 0;
    while (fm().add_local_force_component(x, y, z, px, py, pz)) {
        if (px == -5.0 && py == 0.0 && pz == 0.0 && y == 0.0 && z == 0.0) {
            EXPECT_EQ(aero, 0) << "thrust after an aerodynamic record";
            thrust.push_back(x);
        } else {
            ++aero;
        }
    }
    ASSERT_EQ(thrust.size(), 2u);
    EXPECT_GT(thrust[0], thrust[1]);  // the newer element first
    EXPECT_EQ(aero, 14);              // seven per step
    EXPECT_FALSE(fm().add_local_force_component(x, y, z, px, py, pz));
}

TEST_F(RunningEngine, IndexedValuesAgreeWithThePublishedOnes) {
    fm().set_command(2004, -0.2f);
    plugin.Step(200);
    auto p = [&](unsigned i) { return fm().get_param(i); };
    EXPECT_GT(p(100), 0.5);
    for (unsigned i : {102u, 103u, 105u, 107u}) EXPECT_EQ(p(i), p(100)) << i;
    EXPECT_DOUBLE_EQ(p(104), p(100) * 32000.0);
    EXPECT_EQ(p(106), p(104));
    EXPECT_DOUBLE_EQ(p(101), standin::Number("N1_RPM") / 100.0);
    EXPECT_EQ(p(112), standin::Number("ENGINE_EGT"));
    EXPECT_GT(p(113), 0.0);
    EXPECT_EQ(p(114), p(113));
    EXPECT_EQ(p(115), 1.0);
    EXPECT_EQ(p(2), standin::Number("GTS_RPM"));
    for (unsigned i : {17u, 117u}) EXPECT_EQ(p(i), p(2)) << i;
    EXPECT_DOUBLE_EQ(p(1), p(2) / 100.0);
    EXPECT_EQ(p(3), p(1));
    EXPECT_DOUBLE_EQ(p(14), p(2) / 100.0 * 136.0 / 3600.0);
    // A hot start on the ground leaves the gear down.
    for (unsigned i : {2002u, 2012u, 2013u, 2014u, 2022u, 2023u, 2024u}) EXPECT_EQ(p(i), 1.0) << i;
    EXPECT_EQ(p(2002), g().nose_leg);
}

}  // namespace
