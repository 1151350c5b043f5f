// The controls of an aircraft just loaded, with no hydraulic pressure and no power, through
// the exports and the stand-in host: the master's inputs reach this instance through the
// synchronisation arguments, only the rudder moves, the indications follow the inputs, and
// the release returns the inputs to zero.
#include <gtest/gtest.h>

#include "tests/support/plugin.h"

namespace {

class ColdControls : public kt::PluginTest {
protected:
    void SetUp() override { plugin.SeaLevelAtmosphere(); }
    // This instance is not the flight-model master: its inputs come from the outside-model
    // arguments the master writes.
    static void MasterInput(int arg, float value) {
        standin::SetFmMaster(false);
        standin::SetExternalArg(arg, value);
    }
    double Param(unsigned index) const { return fm().get_param(index); }
};

TEST_F(ColdControls, WithoutPressureOnlyTheRudderMovesAndTheIndicationsFollowTheInputs) {
    MasterInput(1000, 1.0f);   // pitch
    MasterInput(1001, 1.0f);   // roll
    MasterInput(1002, 0.5f);   // yaw
    MasterInput(1006, 1.0f);   // gear handle
    MasterInput(1007, 0.5f);   // flap lever
    plugin.Step(100);
    EXPECT_EQ(g().hyd_pressure_1, 0.0);
    EXPECT_EQ(Param(10004), 0.0);
    EXPECT_EQ(Param(10005), 0.0);
    EXPECT_DOUBLE_EQ(Param(10006), 0.5);  // 15 of 30 degrees, no damper without power
    EXPECT_EQ(standin::ExternalArg(17), 0.5f);
    EXPECT_EQ(standin::ExternalArg(18), -0.5f);
    EXPECT_EQ(standin::Number("ControlInd_PITCH"), -1.0);
    EXPECT_EQ(standin::Number("ControlInd_ROLL"), 1.0);
    EXPECT_EQ(standin::Number("ControlInd_PEDAL"), 0.5);
    EXPECT_EQ(standin::CockpitArg(3), 1.0f);
    EXPECT_EQ(standin::CockpitArg(2), 1.0f);
    EXPECT_EQ(standin::CockpitArg(4), -0.5f);
    EXPECT_EQ(Param(2002), 0.0);
    EXPECT_EQ(standin::ExternalArg(9), 0.0f);
    EXPECT_EQ(standin::ExternalArg(8), 1.0f);
    EXPECT_EQ(standin::ExternalArg(13), 0.0f);
    float args[16] = {};
    fm().set_fc3_cockpit_draw_args_v2(args, 16);
    EXPECT_EQ(args[6], 1.0f);  // the master's gear handle, for this instance's cockpit
    EXPECT_EQ(args[7], 0.5f);
}

TEST_F(ColdControls, WheelsWarningLowAndSlowUntilTheHandleIsDown) {
    standin::SetNumber("ADJUSTED_ALTITUDE", 1000.0);
    standin::SetNumber("CURRENT_IAS", 140.0);
    plugin.Step();
    EXPECT_EQ(standin::Number("WheelsWarnOn"), 1.0);
    EXPECT_EQ(g().flags[kestrum::kFlagWheelsWarning], 1);
    standin::SetCockpitArg(6, 1.0f);
    plugin.Step();
    EXPECT_EQ(standin::Number("WheelsWarnOn"), 0.0);
    EXPECT_EQ(g().flags[kestrum::kFlagWheelsWarning], 0);
}

TEST_F(ColdControls, ReleaseReturnsTheStickAndPedalsToZero) {
    MasterInput(1000, 0.3f);
    MasterInput(1001, -0.2f);
    MasterInput(1002, 0.4f);
    plugin.Step();
    standin::SetFmMaster(true);  // now this instance writes its inputs out
    plugin.Step();
    float args[1008] = {};
    fm().set_draw_args_v2(args, 1008);
    EXPECT_EQ(args[1000], 0.3f);
    EXPECT_EQ(args[1001], -0.2f);
    EXPECT_EQ(args[1002], 0.4f);
    fm().release();
    fm().set_draw_args_v2(args, 1008);
    EXPECT_EQ(args[1000], 0.0f);
    EXPECT_EQ(args[1001], 0.0f);
    EXPECT_EQ(args[1002], 0.0f);
    EXPECT_EQ(g().yaw_input, 0.0);
}

}  // namespace
