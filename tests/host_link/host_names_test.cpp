// The host services are bound by the names the compiler gives the host's declarations.
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "host_link/host_services.h"
#include "standin_host/standin.h"

namespace {

// The stand-in host defines the host members from the same declarations, compiled by this
// platform's compiler: finding every name of the table in it proves the table holds
// exactly the compiler's decorations.
TEST(HostServiceNames, EqualTheCompilersDecorationsOfTheHostDeclarations) {
    standin::Reset();  // the stand-in host is loaded with this binary
    void* cockpit = dlopen("CockpitBase.so", RTLD_NOW | RTLD_NOLOAD);
    void* world = dlopen("WorldGeneral.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(cockpit, nullptr);
    ASSERT_NE(world, nullptr);
    int named = 0;
    for (const kestrum::HostServiceName& row : kestrum::kHostServiceNames) {
        if (row.name == nullptr) continue;  // the seven TACAN entries
        ++named;
        void* module = std::string(row.module) == "WorldGeneral" ? world : cockpit;
        EXPECT_NE(dlsym(module, row.name), nullptr) << row.module << ": " << row.name;
    }
    EXPECT_EQ(named, kestrum::kHostServiceCount - 7);
}

TEST(HostServiceNames, BindFillsEveryNamedEntryAndLeavesTheRestNull) {
    standin::Reset();
    const kestrum::HostServices host = kestrum::BindHostServices();
    void* const* entries = reinterpret_cast<void* const*>(&host);
    for (int i = 0; i < kestrum::kHostServiceCount; ++i) {
        if (kestrum::kHostServiceNames[i].name == nullptr)
            EXPECT_EQ(entries[i], nullptr) << i;
        else
            EXPECT_NE(entries[i], nullptr) << kestrum::kHostServiceNames[i].name;
    }
}

// A host without the handle service gives no handles, so nothing is published through one,
// even where the publishing service itself exists.
TEST(HostServiceCalls, PublicationsNeedTheHandleService) {
    static int publications;
    publications = 0;
    kestrum::HostServices host{};
    host.update_parameter_with_number = [](void*, double) { ++publications; };
    int slot = 0;
    const kestrum::HostCalls without(host);
    kestrum::PublishNumber(without, nullptr, 1.0);
    kestrum::PublishNumber(without, &slot, 1.0);
    EXPECT_EQ(publications, 0);

    host.get_parameter_handle = [](const char*) -> void* { return nullptr; };
    const kestrum::HostCalls with(host);
    kestrum::PublishNumber(with, kestrum::RequestHandle(host, "WarningOn"), 1.0);
    EXPECT_EQ(publications, 1) << "a handle the host gave is used without a check";
}

// The step's calls through a HostCalls skip what is missing: nothing written, preset 0
// read back, 0 answered; a publication also needs the handle service. What is present is the host's own entry, called as it is.
TEST(HostServiceCalls, CallsTakenOnceSkipWhatIsMissingAndCallWhatIsThere) {
    static int publications, reads, cockpit_sets, external_sets;
    publications = reads = cockpit_sets = external_sets = 0;
    kestrum::HostServices host{};
    host.update_parameter_with_number = [](void*, double) { ++publications; };

    const kestrum::HostCalls none(host);
    int slot = 0;
    kestrum::PublishNumber(none, &slot, 1.0);
    EXPECT_EQ(publications, 0) << "published without the handle service";
    EXPECT_EQ(kestrum::ReadNumber(none, &slot), 0.0);
    kestrum::SetCockpitArg(none, 3, 1.0f);
    kestrum::SetExternalArg(none, 3, 1.0f);
    EXPECT_EQ(kestrum::GetCockpitArg(none, 3), 0.0f);
    EXPECT_EQ(kestrum::GetExternalArg(none, 3), 0.0f);

    host.get_parameter_handle = [](const char*) -> void* { return nullptr; };
    host.parameter_value_to_number = [](const void*, double* out, bool) {
        ++reads;
        *out = 2.5;
        return true;
    };
    host.set_draw_argument = [](int, float) { ++cockpit_sets; };
    host.set_external_draw_argument = [](int, float) { ++external_sets; };
    host.get_draw_argument = [](int index) { return static_cast<float>(index); };
    host.get_external_draw_argument = [](int index) { return -static_cast<float>(index); };
    const kestrum::HostCalls all(host);
    kestrum::PublishNumber(all, &slot, 1.0);
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(kestrum::ReadNumber(all, &slot), 2.5);
    EXPECT_EQ(reads, 1);
    kestrum::SetCockpitArg(all, 3, 1.0f);
    kestrum::SetExternalArg(all, 3, 1.0f);
    EXPECT_EQ(cockpit_sets, 1);
    EXPECT_EQ(external_sets, 1);
    EXPECT_EQ(kestrum::GetCockpitArg(all, 7), 7.0f);
    EXPECT_EQ(kestrum::GetExternalArg(all, 7), -7.0f);
}

}  // namespace
