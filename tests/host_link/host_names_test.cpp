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
    kestrum::PublishNumber(host, nullptr, 1.0);
    kestrum::PublishNumber(host, &slot, 1.0);
    EXPECT_EQ(publications, 0);

    host.get_parameter_handle = [](const char*) -> void* { return nullptr; };
    kestrum::PublishNumber(host, kestrum::RequestHandle(host, "WarningOn"), 1.0);
    EXPECT_EQ(publications, 1) << "a handle the host gave is used without a check";
}

}  // namespace
