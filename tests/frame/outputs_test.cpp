// What the host reads back and drives: fuel, mass, damage, repair, parameters by index.
#include <vector>

#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

constexpr double kCapacityKg = 1317.23224248;

TEST_F(PluginTest, FuelIsBoundedByTheCapacityOnly) {
    fm().set_internal_fuel(5000.0);
    EXPECT_EQ(fm().get_internal_fuel(), kCapacityKg);
    fm().set_internal_fuel(-5.0);
    EXPECT_EQ(fm().get_internal_fuel(), -5.0);
    fm().set_internal_fuel(1000.0);
    fm().refueling_add_fuel(500.0);
    EXPECT_EQ(fm().get_internal_fuel(), kCapacityKg);
    fm().set_internal_fuel(100.0);
    fm().refueling_add_fuel(500.0);
    EXPECT_EQ(fm().get_internal_fuel(), 600.0);
    EXPECT_EQ(fm().get_param(2119), 600.0);
    EXPECT_EQ(fm().get_param(2120), 600.0);
    EXPECT_EQ(fm().get_param(2121), 0.0);
    EXPECT_EQ(fm().get_external_fuel(), 0.0);
}

TEST_F(PluginTest, LowFuelFlagAndIndexAtTheThreshold) {
    fm().set_internal_fuel(158.7573295);
    plugin.Step();
    EXPECT_EQ(g().flags[kestrum::kFlagLowFuel], 1);
    EXPECT_EQ(fm().get_param(2121), 1.0);
    fm().set_internal_fuel(158.76);
    plugin.Step();
    EXPECT_EQ(g().flags[kestrum::kFlagLowFuel], 0);
}

TEST_F(PluginTest, DamageIsStoredForElements0To335AndRepairClearsIt) {
    EXPECT_FALSE(fm().need_to_be_repaired());
    fm().on_damage(336, 1.0);
    fm().on_damage(-1, 1.0);
    EXPECT_FALSE(fm().need_to_be_repaired());
    fm().on_damage(335, 0.5);
    EXPECT_TRUE(fm().need_to_be_repaired());
    fm().on_damage(335, 0.0);
    EXPECT_FALSE(fm().need_to_be_repaired());
    fm().on_damage(0, 0.25);
    fm().set_immortal(true);
    fm().repair();
    EXPECT_FALSE(fm().need_to_be_repaired());
}

TEST_F(PluginTest, ChangeMassAsksForTheTargetInertiasAndNeverForMass) {
    fm().set_current_mass_state(5000.0, 0, 0, 0, 9000.0, 28000.0, 30000.0);
    double dm = 3.0, px = 1, py = 1, pz = 1, dix = 0, diy = 0, diz = 0;
    EXPECT_FALSE(fm().change_mass(dm, px, py, pz, dix, diy, diz));
    EXPECT_EQ(dm, 3.0);
    EXPECT_EQ(px, 0.0);
    EXPECT_EQ(py, 0.0);
    EXPECT_EQ(pz, 0.0);
    EXPECT_DOUBLE_EQ(dix, 10247.0 - 9000.0);
    EXPECT_DOUBLE_EQ(diy, 28268.8 - 28000.0);
    EXPECT_DOUBLE_EQ(diz, 30032.72 - 30000.0);

    // At the targets nothing is written.
    fm().set_current_mass_state(5000.0, 0, 0, 0, 10247.0, 28268.8, 30032.72);
    dm = 7.0, px = py = pz = dix = diy = diz = 9.0;
    EXPECT_FALSE(fm().change_mass(dm, px, py, pz, dix, diy, diz));
    EXPECT_EQ(dm, 7.0);
    EXPECT_EQ(dix, 9.0);
    EXPECT_EQ(pz, 9.0);
}

TEST_F(PluginTest, ParametersByIndexAtLoad) {
    struct Case {
        unsigned index;
        double value;
    };
    // At load everything moving is at rest; the constant answers and the low-fuel index
    // (no fuel aboard) show.
    const Case cases[] = {{0, 0.0},     {1, 0.0},     {12, 1.0},    {13, 1.0},    {2001, 0.0},
                          {2121, 1.0},  {2124, 1.0},  {2128, 1.0},  {10007, 0.0}, {99999, 0.0},
                          {2002, 0.0},  {2131, 0.0},  {115, 0.0},   {104, 0.0}};
    for (const Case& c : cases) EXPECT_EQ(fm().get_param(c.index), c.value) << c.index;
}

// An array a little too short, exactly long enough or longer gets every argument below its
// size as the longest array gets it, and nothing at or beyond its size; master or not (the
// master writes the synchronisation arguments, another instance copies the master's into
// the cockpit).
TEST_F(PluginTest, DrawArgumentsFillExactlyTheIndicesBelowTheArraysSize) {
    constexpr float kUntouched = -7.0f;
    constexpr int kLong = 2048;
    const int sizes[] = {-1, 0, 1, 26, 38, 39, 86, 314, 1000, 1007, 1008, 1009, kLong};
    for (bool master : {true, false}) {
        standin::SetFmMaster(master);
        for (int i = 0; i < 1008; ++i) standin::SetExternalArg(i, 0.25f + static_cast<float>(i));
        fm().set_command(2001, 0.5f);
        fm().set_command(2002, -0.25f);
        plugin.Step(5);
        using Fill = void (*)(float*, int);
        for (Fill fill : {fm().set_draw_args_v2, fm().set_fc3_cockpit_draw_args_v2}) {
            std::vector<float> full(kLong, kUntouched);
            fill(full.data(), kLong);
            for (int size : sizes) {
                std::vector<float> args(kLong, kUntouched);
                fill(args.data(), size);
                for (int i = 0; i < kLong; ++i)
                    ASSERT_EQ(args[static_cast<std::size_t>(i)],
                              i < size ? full[static_cast<std::size_t>(i)] : kUntouched)
                        << "master " << master << " size " << size << " index " << i;
            }
        }
    }
}

TEST_F(PluginTest, TheStepLinksDevicesOnlyWhileTheLinkObjectExists) {
    plugin.Step();  // before any install path: no link attempt
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 0);
    fm().set_plugin_data_install_path("x");
    plugin.Step(2);
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 2);  // unlinked: tried every step
    fm().release();
    fm().release();  // the second release finds nothing to destroy
    plugin.Step(3);
    EXPECT_EQ(standin::TextReads("ElecSys_PTR"), 2);
}

}  // namespace
