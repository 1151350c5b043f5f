// What the start table does not list: a start leaves G_Params to the step, and the scene
// brightness is the last thing every start publishes.
#include <cstdint>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "frame/start_conditions.h"
#include "standin_host/standin.h"

namespace {

using kestrum::Aircraft;
using kestrum::StartCondition;

// Index of the newest write of a parameter in the stand-in's log, or -1.
int LastWriteOf(const char* name) {
    for (int i = standin::LogSize() - 1; i >= 0; --i) {
        const standin::Write w = standin::LogAt(i);
        if (w.kind == standin::WriteKind::Parameter &&
            std::strcmp(standin::ParameterName(w.index), name) == 0)
            return i;
    }
    return -1;
}

TEST(StartFields, LeaveGParamsAloneAndPublishTheSceneBrightnessLast) {
    struct Case {
        StartCondition start;
        const char* name;
    };
    const Case cases[] = {{StartCondition::InAir, "in air"},
                          {StartCondition::GroundHot, "ground hot"},
                          {StartCondition::Cold, "cold"}};
    for (const Case& c : cases) {
        for (const std::uint8_t fill : {std::uint8_t{0x5A}, std::uint8_t{0xA5}}) {
            standin::Reset();
            standin::SetSceneLuminance(0.625f);
            auto aircraft = std::make_unique<Aircraft>();
            // Leg positions, pressures, voltages and engine speed there are copied in by the
            // updates of the next step, not by the start.
            kestrum::Global_Params before;
            std::memset(&before, fill, sizeof before);
            std::memcpy(&G_Params, &before, sizeof G_Params);
            standin::ClearLog();

            kestrum::ApplyStartCondition(*aircraft, c.start);

            EXPECT_EQ(std::memcmp(&G_Params, &before, sizeof G_Params), 0) << c.name;
            ASSERT_GT(standin::LogSize(), 0) << c.name;
            EXPECT_EQ(LastWriteOf("SunValue"), standin::LogSize() - 1) << c.name;
            EXPECT_EQ(standin::Number("SunValue"), 0.625) << c.name;
        }
    }
}

}  // namespace
