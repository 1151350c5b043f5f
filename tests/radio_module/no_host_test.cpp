// The module in a process without the host's cockpit module: every binding entry stays null,
// so the operations must get through without calling a single host member.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/radio_module/script_env.h"

namespace {

using Strings = std::vector<std::string>;

// Device objects with nothing in them: a null power-switch table, no member to call.
alignas(16) unsigned char g_radio[256];
alignas(16) unsigned char g_intercom[64];
alignas(16) unsigned char g_electric[64];

class NoHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dlopen("CockpitBase.so", RTLD_NOLOAD | RTLD_NOW), nullptr);
        env.SetLink(rt::kRadio1, g_radio + 32);
        env.SetLink(rt::kIntercom, g_intercom + 32);
        env.SetLink(rt::kElectricSystem, g_electric + 32);
        env.SetSelf(rt::kRadio1);
    }
    rt::ScriptEnv env;
};

TEST_F(NoHost, WithoutGetDCbusThereIsNoBus) {
    const rt::CallResult setup = env.Run("return Tolvane.Setup(11, 2, 3)");
    EXPECT_EQ(setup.values, Strings{"-3"});
    const rt::CallResult radios = env.Run("return Tolvane.SetupRadios(3, 2, 1, 11)");
    EXPECT_EQ(radios.values, Strings{"-3"});
}

TEST_F(NoHost, WithoutGetCommunicatorNothingIsWiredOrListed) {
    EXPECT_TRUE(env.Run("return Tolvane.SetupRadio()").values.empty());
    EXPECT_TRUE(env.Run("return Tolvane.SetupIntercom(2)").values.empty());
    EXPECT_TRUE(env.Run("return Tolvane.SetPower(true)").values.empty());
    const rt::CallResult ptt = env.Run("return Tolvane.PTT(1)");
    EXPECT_EQ(ptt.values, Strings{"0"});
    EXPECT_EQ(ptt.shown, Strings{"PTT out of range"});
}

}  // namespace
