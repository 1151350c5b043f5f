// Air data as the host sees it: the published parameters and G_Params heights.
#include <cmath>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

TEST_F(PluginTest, WindIsPublishedAsItsHorizontalComponents) {
    fm().set_atmosphere(0.0, 288.15, 340.294, 1.225, 101325.0, 1.0, 2.0, 3.0);
    EXPECT_EQ(standin::Number("WIND_X"), 1.0);
    EXPECT_EQ(standin::Number("WIND_Y"), 3.0);
}

TEST_F(PluginTest, TotalAirTemperatureAndHeightAboveGround) {
    fm().set_atmosphere(1000.0, 250.0, 300.0, 1.0, 90000.0, 0, 0, 0);
    fm().set_surface(200.0, 0.0, 0, 0, 1, 0);
    plugin.BodyState(150.0, 0.0, 0.0);
    plugin.Step();
    const double mach = 150.0 / 300.0;
    EXPECT_NEAR(standin::Number("TOTAL_AIR_TEMP"), (mach * mach * 0.4 * 0.5 + 1.0) * 250.0 - 273.15,
                1e-9);
    EXPECT_DOUBLE_EQ(g().height_agl_m, 800.0);
    EXPECT_DOUBLE_EQ(g().height_agl_ft, 800.0 * 3.28084);
}

// Icing needs a total air temperature strictly between -20 and 2 deg C; the pitot-icing
// parameter follows it (nothing sets the pitot heat).
TEST_F(PluginTest, IcingBoundsAreStrict) {
    struct Case {
        double oat_k;
        double expected;
    };
    const Case cases[] = {{273.15 + 2.0, 0.0},  {273.15 + 1.9, 1.0}, {273.15 - 20.0, 0.0},
                          {273.15 - 19.9, 1.0}, {273.15 - 25.0, 0.0}};
    plugin.BodyState(0.0, 0.0, 0.0);  // no ram rise: the total temperature is the static one
    for (const Case& c : cases) {
        fm().set_atmosphere(0.0, c.oat_k, 340.0, 1.225, 101325.0, 0, 0, 0);
        plugin.Step();
        EXPECT_EQ(standin::Number("PITOT_ICED"), c.expected) << c.oat_k;
    }
}

}  // namespace
