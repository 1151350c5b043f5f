// Whatever the host hands in, the plug-in keeps running: non-finite and huge values in
// every intake and command propagate as arithmetic says, never as a crash.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

// Nothing resets the plug-in between these values, so whatever NaN leaves in its state is still
// there when the later ones arrive. The closing 0.0 is finite but reaches divisors and the time
// step as zero.
const double kBad[] = {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0.0};

void FeedEverything(const kt::Plugin& p, double v) {
    const kt::Exports& fm = p.fm();
    fm.set_atmosphere(v, v, v, v, v, v, v, v);
    fm.set_current_state(v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v);
    fm.set_current_state_body_axis(v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v);
    fm.set_surface(v, v, 0, v, v, v);
    fm.set_current_mass_state(v, v, v, v, v, v, v);
    kt::Suspension s;
    for (double& x : s.values) x = v;
    // Legs -1 and 3 lie just outside the three gear legs, so indices that match no leg must be
    // survived too.
    for (int leg = -1; leg <= 3; ++leg) fm.suspension_feedback(leg, &s);
    fm.set_internal_fuel(v);
    fm.refueling_add_fuel(v);
    // An element out of range for a value that no int holds.
    fm.on_damage(std::isfinite(v) ? static_cast<int>(std::fmod(std::fabs(v), 400.0)) : 400, v);
    // With IEEE floats, 1e300 is beyond the float range and turns into infinity here. The commands
    // therefore see NaN, infinities and zero, while the double intakes above also get the huge
    // finite value.
    const float f = static_cast<float>(v);
    for (int command : {74, 75, 93, 95, 2001, 2002, 2003, 2004, 2101, 3012, 3013, 3019, 3023,
                        3024, 3038, 3059, 3070, 3072, 3073, 3074})
        fm.set_command(command, f);
    // Each of the 45 command numbers goes to all four panels, regardless of which panel uses it.
    for (int panel : {5, 21, 22, 23})
        for (int command = 3014; command <= 3058; ++command)
            fm.set_command(command, kt::Plugin::Panel(panel, f));
}

TEST_F(PluginTest, NonFiniteAndHugeInputsNeverCrash) {
    fm().set_plugin_data_install_path("x");
    for (double v : kBad) {
        FeedEverything(plugin, v);
        for (int i = 0; i < 20; ++i) {
            // Even passes use a normal 6 ms step, so the bad inputs are first processed with a
            // sound time step; odd passes hand in the bad value as the time step itself.
            fm().simulate(i % 2 ? v : 0.006);
            plugin.DrainForces();
            double mx, my, mz;
            fm().add_local_moment(mx, my, mz);
            std::vector<float> args(2048, 0.0f);
            fm().set_draw_args_v2(args.data(), static_cast<int>(args.size()));
            fm().set_fc3_cockpit_draw_args_v2(args.data(), static_cast<int>(args.size()));
            for (unsigned index : {1u, 2u, 100u, 104u, 112u, 2005u, 2011u, 2102u, 2131u, 10004u})
                (void)fm().get_param(index);
        }
    }
    // A sound frame afterwards still runs and answers.
    plugin.SeaLevelAtmosphere();
    plugin.BodyState(100.0, 0.0, 0.0);
    plugin.Step(10);
    // Index 12 reads 1.0 from load on, so this shows that the plug-in still answers, not that its
    // state has recovered from NaN.
    EXPECT_EQ(fm().get_param(12), 1.0);
}

// The draw calls pair a null array with a positive size, so the size alone cannot stop the write.
// The steps that follow would also expose a null pointer that was stored and used later.
TEST_F(PluginTest, NullRecordsFromTheHostAreIgnored) {
    fm().suspension_feedback(0, nullptr);
    fm().set_plugin_data_install_path(nullptr);
    fm().configure(nullptr);
    fm().set_draw_args_v2(nullptr, 2000);
    fm().set_fc3_cockpit_draw_args_v2(nullptr, 2000);
    plugin.Step(3);
    EXPECT_EQ(g().nose_leg, 0.0);
}

}  // namespace
