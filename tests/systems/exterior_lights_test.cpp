// The exterior-light update on records of its own, against the stand-in host. dt = 0.125 s
// makes the 0.5 s blinker intervals exact; 0.1 + 0.1 == 0.2 exactly for the 0.2 s one.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "standin_host/standin.h"
#include "systems/electrical.h"
#include "systems/exterior_lights.h"

namespace {

using kestrum::Electrical;
using kestrum::ExteriorLights;

class ExteriorLightsTest : public ::testing::Test {
protected:
    ExteriorLightsTest() { standin::Reset(); }

    Electrical e;
    ExteriorLights lights{e};

    void Power(bool generator, bool battery) {
        e.generator_online = e.generator_bus = generator ? 1 : 0;
        e.bus_powered = e.essential_bus = (generator || battery) ? 1 : 0;
    }
    void Update(double dt = 0.125, double nose_leg = 1.0) {
        kestrum::UpdateExteriorLights(lights, dt, nose_leg);
    }
    // The values of one argument over a run of updates.
    std::vector<float> Trace(int arg, int updates, double dt) {
        std::vector<float> values;
        for (int i = 0; i < updates; ++i) {
            Update(dt);
            values.push_back(standin::ExternalArg(arg));
        }
        return values;
    }
    float* setting = lights.settings;
};

TEST_F(ExteriorLightsTest, ArgumentsGoOutInTheirOrder) {
    Power(true, true);
    setting[5] = 1.0f;
    standin::ClearLog();
    Update();
    std::vector<int> order;
    for (int i = 0; i < standin::LogSize(); ++i) {
        const standin::Write w = standin::LogAt(i);
        if (w.kind == standin::WriteKind::ExternalArg) order.push_back(w.index);
    }
    EXPECT_EQ(order, (std::vector<int>{189, 191, 192, 194, 193, 190, 195}));
    EXPECT_EQ(standin::LogSize(), 7);  // nothing but the seven arguments
}

TEST_F(ExteriorLightsTest, EachLightFollowsItsOwnBusFlag) {
    setting[0] = 1.0f;
    setting[1] = 0.6f;
    setting[2] = 0.7f;
    setting[3] = 0.8f;
    setting[4] = 0.9f;
    setting[5] = 0.5f;
    setting[6] = 0.0f;
    struct Case {
        const char* name;
        std::uint8_t generator_online, bus_powered, essential_bus, generator_bus;
        float arg189, arg191, arg193, arg190, arg195;
    };
    const Case cases[] = {
        {"all", 1, 1, 1, 1, 0.6f, 0.5f, 0.8f, 0.7f, 0.9f},
        {"generator online only", 1, 0, 0, 0, 0.6f, 0.5f, 0.0f, 0.0f, 0.0f},
        {"bus powered only", 0, 1, 0, 0, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f},
        {"essential bus only", 0, 0, 1, 0, 0.0f, 0.0f, 0.0f, 0.7f, 0.0f},
        {"generator bus only", 0, 0, 0, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f},
        {"none", 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.generator_online = c.generator_online;
        e.bus_powered = c.bus_powered;
        e.essential_bus = c.essential_bus;
        e.generator_bus = c.generator_bus;
        lights.blinker_c.step = 0;  // argument 191 at the flash of its pattern
        lights.blinker_c.step_timer_s = 0.0;
        Update(0.01);
        EXPECT_EQ(standin::ExternalArg(189), c.arg189);
        EXPECT_EQ(standin::ExternalArg(191), c.arg191);
        EXPECT_EQ(standin::ExternalArg(192), 0.0f);  // 0.5 is not a rotating setting
        EXPECT_EQ(standin::ExternalArg(193), c.arg193);
        EXPECT_EQ(standin::ExternalArg(190), c.arg190);
        EXPECT_EQ(standin::ExternalArg(195), c.arg195);
    }
    // The master switch off darkens 190, 193 and 195 only.
    Power(true, true);
    setting[0] = 0.0f;
    Update(0.01);
    EXPECT_EQ(standin::ExternalArg(189), 0.6f);
    EXPECT_EQ(standin::ExternalArg(193), 0.0f);
    EXPECT_EQ(standin::ExternalArg(190), 0.0f);
    EXPECT_EQ(standin::ExternalArg(195), 0.0f);
}

TEST_F(ExteriorLightsTest, Argument189NeedsTheNoseLegNotUp) {
    Power(true, true);
    setting[1] = 1.0f;
    Update(0.1, 0.0);
    EXPECT_EQ(standin::ExternalArg(189), 0.0f);
    Update(0.1, 0.3);
    EXPECT_EQ(standin::ExternalArg(189), 1.0f);
    Update(0.1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(standin::ExternalArg(189), 1.0f);
}

TEST_F(ExteriorLightsTest, SteadyOrFlashingUnderSetting6) {
    Power(false, true);  // 190 and 193 work on battery power
    setting[0] = 1.0f;
    setting[2] = 0.5f;
    setting[3] = 0.5f;
    for (float v : Trace(193, 40, 0.125)) EXPECT_EQ(v, 0.5f);
    // A steady light leaves its blinker where it was.
    EXPECT_EQ(lights.blinker_b.step, 0);
    EXPECT_EQ(lights.blinker_b.step_timer_s, 0.0);

    // Flashing: each entry of 0,0,0,0,0,1 lasts 4 updates of 0.125 s, the first one 3 (the
    // blinker advances before it is read), so the flash is on in updates 20..23, 44..47, ...
    setting[6] = 1.0f;
    const std::vector<float> trace = Trace(193, 72, 0.125);
    for (int i = 0; i < 72; ++i) {
        const int update = i + 1;
        const bool on = update >= 20 && (update - 20) % 24 < 4;
        EXPECT_EQ(trace[static_cast<std::size_t>(i)], on ? 0.5f : 0.0f) << "update " << update;
    }
    // Argument 190 flashes with its own blinker in step with 193's.
    EXPECT_EQ(lights.blinker_a.step, lights.blinker_b.step);
    EXPECT_EQ(standin::ExternalArg(190), standin::ExternalArg(193));
}

TEST_F(ExteriorLightsTest, Argument191FlashesFor0_2SecondsEvery3Seconds) {
    Power(true, true);
    struct Case {
        float setting5;
        float flash;
        float arg192;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.0f}, {-1.0f, -1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting5);
        lights.blinker_c.step = 0;
        lights.blinker_c.step_timer_s = 0.0;
        setting[5] = c.setting5;
        // Entries of 0.2 s are 2 updates of 0.1 s, the first one 1: update 1, then 30-31,
        // 60-61 (period 30 updates = 3 s).
        const std::vector<float> trace = Trace(191, 90, 0.1);
        for (int i = 0; i < 90; ++i) {
            const int update = i + 1;
            const bool on = update == 1 || update % 30 < 2;
            EXPECT_EQ(trace[static_cast<std::size_t>(i)], on ? c.flash : 0.0f)
                << "update " << update;
        }
        EXPECT_EQ(standin::ExternalArg(192), c.arg192);
    }
}

TEST_F(ExteriorLightsTest, RotatingLightWrapsAboveOne) {
    Power(true, true);
    setting[5] = 1.0f;
    // 0.125 s x 1.5 = 0.1875 per update, exact in float.
    const std::vector<float> trace = Trace(194, 7, 0.125);
    const std::vector<float> expected = {0.1875f, 0.375f, 0.5625f, 0.75f, 0.9375f, 0.0f, 0.1875f};
    EXPECT_EQ(trace, expected);
    // Reaching exactly 1 is not above 1: it stays, and wraps at the next update.
    lights.rotation_phase = 0.8125f;
    Update();
    EXPECT_EQ(standin::ExternalArg(194), 1.0f);
    Update();
    EXPECT_EQ(standin::ExternalArg(194), 0.0f);
}

TEST_F(ExteriorLightsTest, RotationPhaseIsSummedInSinglePrecision) {
    Power(true, true);
    setting[5] = -1.0f;
    float single = 0.0f;
    double wide = 0.0;
    for (int i = 0; i < 7; ++i) {
        Update(0.006);
        single += static_cast<float>(0.006) * 1.5f;
        wide = static_cast<double>(static_cast<float>(wide + 0.006 * 1.5));
    }
    ASSERT_NE(single, static_cast<float>(wide));  // the two arithmetics do differ here
    EXPECT_EQ(lights.rotation_phase, single);
    EXPECT_EQ(standin::ExternalArg(194), single);
}

TEST_F(ExteriorLightsTest, GeneratorOffKeepsArgument194AndStopsTheGeneratorLights) {
    Power(true, true);
    setting[0] = 1.0f;
    setting[1] = 1.0f;
    setting[3] = 0.5f;
    setting[4] = 0.5f;
    setting[5] = 1.0f;
    Update();
    Update();
    const float phase = standin::ExternalArg(194);
    const int writes194 = standin::ExternalArgWrites(194);
    const kestrum::Blinker c = lights.blinker_c;
    EXPECT_EQ(phase, 0.375f);

    Power(false, true);
    for (int i = 0; i < 10; ++i) {
        Update();
        EXPECT_EQ(standin::ExternalArg(189), 0.0f);
        EXPECT_EQ(standin::ExternalArg(191), 0.0f);
        EXPECT_EQ(standin::ExternalArg(192), 0.0f);
        EXPECT_EQ(standin::ExternalArg(193), 0.5f);  // battery power
        EXPECT_EQ(standin::ExternalArg(195), 0.0f);
    }
    EXPECT_EQ(standin::ExternalArgWrites(194), writes194);
    EXPECT_EQ(standin::ExternalArg(194), phase);
    EXPECT_EQ(lights.rotation_phase, phase);
    EXPECT_EQ(lights.blinker_c.step, c.step);
    EXPECT_EQ(lights.blinker_c.step_timer_s, c.step_timer_s);

    // Back on line, the rotation carries on from where it stood.
    Power(true, true);
    Update();
    EXPECT_EQ(standin::ExternalArg(194), 0.5625f);
}

}  // namespace
