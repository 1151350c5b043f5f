// The three start exports as the host calls them, before the first step.
#include <vector>

#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

constexpr int kOutsideArgs = 1008;

class StartTest : public PluginTest {
protected:
    float OutsideArg(int index) {
        // Filled with a value no check here expects, so an argument the plug-in leaves unwritten
        // cannot pass for a 0.0.
        std::vector<float> args(kOutsideArgs, -7.0f);
        fm().set_draw_args_v2(args.data(), kOutsideArgs);
        return args[static_cast<std::size_t>(index)];
    }
};

TEST_F(StartTest, EveryStartPublishesTheSceneBrightness) {
    void (*const kStarts[])() = {fm().hot_start_in_air, fm().hot_start, fm().cold_start};
    float luminance = 0.25f;
    int writes = 0;
    // The write count runs on across the three starts as 1, 2, 3, so each must publish exactly
    // once. The luminances 0.25, 0.5 and 0.75 differ, so a value left by the previous start fails
    // too.
    for (auto start : kStarts) {
        standin::SetSceneLuminance(luminance);
        start();
        EXPECT_EQ(standin::NumberWrites("SunValue"), ++writes);
        EXPECT_EQ(standin::Number("SunValue"), static_cast<double>(luminance));
        luminance += 0.25f;
    }
}

TEST_F(StartTest, HotStartsPublishTheBusVoltagesTheColdStartDoesNot) {
    fm().cold_start();
    EXPECT_EQ(standin::NumberWrites("ESS_SERV_BUS"), 0);
    EXPECT_EQ(standin::NumberWrites("GEN_BUS"), 0);
    for (auto start : {fm().hot_start, fm().hot_start_in_air}) {
        // Clears the values left by the previous hot start, so each 28 V has to come from the
        // start just called.
        standin::Reset();
        start();
        EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 28.0);
        EXPECT_EQ(standin::Number("GEN_BUS"), 28.0);
    }
}

TEST_F(StartTest, ColdStartOpensTheCanopyAtOnceAndKeepsItOpen) {
    EXPECT_EQ(OutsideArg(38), 0.0f);
    fm().cold_start();
    EXPECT_EQ(OutsideArg(38), 0.9f);  // no travel
    plugin.SeaLevelAtmosphere();
    plugin.Step(500);  // 3 s
    EXPECT_EQ(OutsideArg(38), 0.9f);
    EXPECT_EQ(g().flags[11], 1);
}

TEST_F(StartTest, HotStartsCloseTheCanopyAtOnce) {
    for (auto start : {fm().hot_start, fm().hot_start_in_air}) {
        // Opens the canopy to 0.9 first; otherwise the 0.0 below would hold even if the hot start
        // did nothing.
        fm().cold_start();
        start();
        EXPECT_EQ(OutsideArg(38), 0.0f);
        plugin.Step();
        EXPECT_EQ(g().flags[11], 0);
    }
}

}  // namespace
