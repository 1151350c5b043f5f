// Once its lists have grown, the plug-in allocates nothing per step or per command.
#include <vector>

#include "tests/support/counting_new.h"
#include "tests/support/plugin.h"

namespace {

// The speed cycles through 120 to 126 m/s and the struts alternate between compressed and
// extended, so the frames are not identical. The host's calls come in order: state, commands,
// step, then the readers.
void Frame(const kt::Plugin& p, int i, std::vector<float>& args) {
    const kt::Exports& fm = p.fm();
    p.SeaLevelAtmosphere();
    p.BodyState(120.0 + i % 7, 1.0, 0.5, 0.05, 0.01, 0.01, 0.02, 0.01);
    p.Struts(i % 2 ? 0.1 : 0.0, 3.0);
    fm.set_command(2001, 0.1f);
    fm.set_command(2004, -0.5f);
    fm.set_command(3020, kt::Plugin::Panel(21, 1.0f));
    fm.set_command(3073, 1.0f);
    fm.simulate(0.006);
    p.DrainForces();
    double mx, my, mz;
    fm.add_local_moment(mx, my, mz);
    fm.set_draw_args_v2(args.data(), static_cast<int>(args.size()));
    // Both draw-argument calls share the caller's buffer, because a vector made here would itself
    // be counted.
    fm.set_fc3_cockpit_draw_args_v2(args.data(), static_cast<int>(args.size()));
    (void)fm.get_param(100);
}

TEST(Allocations, NonePerStepAfterWarmUp) {
    // Read before the plug-in exists, otherwise its load-time storage would be missed. The buffer
    // is likewise sized before the warm count is taken.
    const long before_load = kt::Allocations();
    kt::Plugin plugin;
    EXPECT_GT(kt::Allocations(), before_load);  // the counter sees the plug-in's own storage
    plugin.fm().hot_start();
    plugin.fm().set_plugin_data_install_path("x");
    std::vector<float> args(2048, 0.0f);
    for (int i = 0; i < 50; ++i) Frame(plugin, i, args);
    const long warm = kt::Allocations();
    for (int i = 0; i < 300; ++i) Frame(plugin, i, args);
    EXPECT_EQ(kt::Allocations() - warm, 0);
}

}  // namespace
