// Pilot commands as the host sends them: through ed_fm_set_command, seen in what the
// plug-in hands back.
#include <vector>

#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kt::Plugin;
using kt::PluginTest;

TEST_F(PluginTest, CommandsReachTheirOwnersThroughTheExport) {
    plugin.SeaLevelAtmosphere();
    fm().set_command(3016, Plugin::Panel(5, 1.0f));  // gear handle down
    fm().set_command(3042, 1.0f);                    // canopy switch
    fm().set_command(2004, -1.0f);                   // throttle axis forward
    fm().set_command(3072, 1.0f);                    // arm
    fm().set_command(3074, 1.0f);
    plugin.Step();

    std::vector<float> args(1100, -5.0f);
    fm().set_draw_args_v2(args.data(), static_cast<int>(args.size()));
    EXPECT_EQ(args[1006], 1.0f);
    EXPECT_EQ(args[1004], 1.0f);
    EXPECT_EQ(args[1003], 1.0f);
    EXPECT_EQ(standin::Number("ControlInd_THROTTLE"), 100.0);
    ASSERT_EQ(standin::ActionCount(), 3);
    EXPECT_EQ(standin::ActionAt(2).action, 83u);
}

TEST_F(PluginTest, ThrottleAxisOnlyOnTheMaster) {
    // The host answers "not the master" while the commands arrive.
    standin::SetFmMaster(false);
    fm().set_command(3070, 1.0f);   // the throttle steps have no master test
    fm().set_command(2004, -1.0f);  // the axis is ignored
    // Master again for the step, so that the throttle stays this instance's own.
    standin::SetFmMaster(true);
    plugin.Step();
    std::vector<float> args(1100, -5.0f);
    fm().set_draw_args_v2(args.data(), static_cast<int>(args.size()));
    EXPECT_EQ(args[1003], 0.01f);
}

}  // namespace
