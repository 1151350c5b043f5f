// A process without the host's modules: every service is a null entry, which the plug-in
// never calls. This binary deliberately does not link the stand-in host.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

template <typename F>
F Get(void* lib, const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
}

TEST(NoHost, EveryEntryPointRunsWithoutHostModules) {
    ASSERT_EQ(dlopen("CockpitBase.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    void* lib = dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto simulate = Get<void (*)(double)>(lib, "ed_fm_simulate");
    auto command = Get<void (*)(int, float)>(lib, "ed_fm_set_command");
    auto install = Get<void (*)(const char*)>(lib, "ed_fm_set_plugin_data_install_path");
    auto atmosphere = Get<void (*)(double, double, double, double, double, double, double,
                                   double)>(lib, "ed_fm_set_atmosphere");
    auto param = Get<double (*)(unsigned)>(lib, "ed_fm_get_param");
    using Start = void (*)();
    ASSERT_TRUE(simulate && command && install && atmosphere && param);
    install("x");
    atmosphere(0.0, 288.15, 340.0, 1.225, 101325.0, 1, 2, 3);
    for (const char* start : {"ed_fm_cold_start", "ed_fm_hot_start", "ed_fm_hot_start_in_air"}) {
        Get<Start>(lib, start)();
        for (int c : {2004, 3019, 3023, 3024, 3073, 3074, 3040})
            command(c, c == 3040 ? 22.375f : 1.0f);
        for (int i = 0; i < 100; ++i) simulate(0.006);
    }
    Get<Start>(lib, "ed_fm_release")();
    EXPECT_EQ(param(12), 1.0);
    dlclose(lib);
}

}  // namespace
