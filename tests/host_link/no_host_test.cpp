// A process without the host's modules: every service is a null entry, which the plug-in
// never calls. This binary deliberately does not link the stand-in host.
#include <dlfcn.h>

#include <initializer_list>

#include <gtest/gtest.h>

#include "host_link/host_interface.h"

namespace {

TEST(NoHost, EveryEntryPointRunsWithoutHostModules) {
    ASSERT_EQ(dlopen("CockpitBase.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    void* lib = dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    kestrum::HostExports fm{};
    ASSERT_EQ(kestrum::BindHostExports(fm, [lib](const char* name) { return dlsym(lib, name); }),
              nullptr);
    fm.set_plugin_data_install_path("x");
    fm.set_atmosphere(0.0, 288.15, 340.0, 1.225, 101325.0, 1, 2, 3);
    for (void (*start)() : {fm.cold_start, fm.hot_start, fm.hot_start_in_air}) {
        start();
        for (int c : {2004, 3019, 3023, 3024, 3073, 3074, 3040})
            fm.set_command(c, c == 3040 ? 22.375f : 1.0f);
        for (int i = 0; i < 100; ++i) fm.simulate(0.006);
    }
    fm.release();
    EXPECT_EQ(fm.get_param(12), 1.0);
    dlclose(lib);
}

}  // namespace
