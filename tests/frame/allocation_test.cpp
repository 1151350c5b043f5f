// Once its lists have grown, the plug-in allocates nothing per step or per command.
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/plugin.h"

namespace {
long g_allocations = 0;
}

// Every operator new in the process, the plug-in's included, comes through here.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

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
    fm.set_fc3_cockpit_draw_args_v2(args.data(), static_cast<int>(args.size()));
    (void)fm.get_param(100);
}

TEST(Allocations, NonePerStepAfterWarmUp) {
    const long before_load = g_allocations;
    kt::Plugin plugin;
    EXPECT_GT(g_allocations, before_load);  // the counter sees the plug-in's own storage
    plugin.fm().hot_start();
    plugin.fm().set_plugin_data_install_path("x");
    std::vector<float> args(2048, 0.0f);
    for (int i = 0; i < 50; ++i) Frame(plugin, i, args);
    const long warm = g_allocations;
    for (int i = 0; i < 300; ++i) Frame(plugin, i, args);
    EXPECT_EQ(g_allocations - warm, 0);
}

}  // namespace
