// The gear and the controls through the exports and the stand-in host: what the step
// builds for them from G_Params, what the host reads back, and the master's inputs reaching
// another instance through the synchronisation arguments.
#include <gtest/gtest.h>

#include "tests/controls/supplies.h"
#include "tests/support/plugin.h"

namespace {

class ControlsScenario : public kt::PluginTest {
protected:
    kt::Supplies supplies;

    void SetUp() override { plugin.SeaLevelAtmosphere(); }
    void Run(int n = 1, double dt = 0.006) {
        for (int i = 0; i < n; ++i) {
            supplies.ApplyTo(g());
            plugin.Step(1, dt);
        }
    }
    // This instance is not the flight-model master: its inputs come from the outside-model
    // arguments the master writes.
    static void MasterInput(int arg, float value) {
        standin::SetFmMaster(false);
        standin::SetExternalArg(arg, value);
    }
    double Param(unsigned index) const { return fm().get_param(index); }
};

TEST_F(ControlsScenario, GearHandleOfTheMasterExtendsTheLegsAndTheHostReadsThem) {
    MasterInput(1006, 1.0f);
    supplies.p1 = 3000.0;
    Run(1666);
    const double nose = Param(2002);
    EXPECT_GT(nose, 0.99);
    EXPECT_LT(nose, 1.0);
    for (unsigned i : {2012u, 2013u, 2014u, 2022u, 2023u, 2024u}) EXPECT_EQ(Param(i), nose) << i;
    EXPECT_EQ(g().nose_leg, nose);
    EXPECT_EQ(g().flags[37], 1);
    Run();
    for (unsigned i : {2002u, 2012u, 2013u, 2014u, 2022u, 2023u, 2024u})
        EXPECT_EQ(Param(i), 1.0) << i;
    EXPECT_EQ(g().left_leg, 1.0);
    EXPECT_EQ(g().right_leg, 1.0);
    EXPECT_EQ(g().flags[37], 0);
    EXPECT_EQ(g().flags[38] + g().flags[39] + g().flags[40], 3);
    float args[16] = {};
    fm().set_fc3_cockpit_draw_args_v2(args, 16);
    EXPECT_EQ(args[6], 1.0f);  // the master's handle, for this instance's cockpit
}

TEST_F(ControlsScenario, UtilityHydraulicsMeansPressureOneAbove1500) {
    MasterInput(1006, 1.0f);
    MasterInput(1007, 0.5f);  // flap lever
    supplies.p1 = 1500.0;
    Run(100);
    EXPECT_EQ(Param(2002), 0.0);
    EXPECT_EQ(standin::ExternalArg(9), 0.0f);
    EXPECT_EQ(standin::ExternalArg(13), 0.0f);
    supplies.p1 = 1500.5;
    Run(1000);
    EXPECT_NEAR(Param(2002), 0.6, 1e-12);  // 1000 updates of 0.0006
    EXPECT_EQ(standin::ExternalArg(9), 0.5f);
    EXPECT_EQ(standin::ExternalArg(10), 0.5f);
    EXPECT_EQ(standin::ExternalArg(13), 1.0f);
    EXPECT_EQ(standin::ExternalArg(14), 1.0f);
    EXPECT_EQ(g().flags[35], 1);
}

TEST_F(ControlsScenario, PrimaryHydraulicsFromEitherPressure) {
    struct Case {
        double p1, p2;
        bool moves;
    };
    const Case cases[] = {
        {600.0, 1600.0, false}, {600.5, 0.0, true}, {0.0, 1600.5, true}, {0.0, 0.0, false}};
    float stick = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p1 " << c.p1 << " p2 " << c.p2);
        supplies.p1 = c.p1;
        supplies.p2 = c.p2;
        stick = -stick;  // the stick reverses each time, so any motion shows
        MasterInput(1000, stick);
        const double before = Param(10004);
        Run(10);
        EXPECT_EQ(Param(10004) != before, c.moves);
        EXPECT_EQ(standin::Number("ControlInd_PITCH"), -static_cast<double>(stick));
    }
}

TEST_F(ControlsScenario, NoseWheelSteersFromThePedalsOnTheGround) {
    supplies.p1 = 3000.0;
    plugin.Struts(0.1);
    g().yaw_input = -1.0;
    Run(10);
    EXPECT_EQ(g().weight_on_wheels, 1);
    EXPECT_NEAR(Param(2005), -0.06, 1e-15);  // the host's sign: -(steering angle)
    Run(100);
    EXPECT_DOUBLE_EQ(Param(2005), -0.185);
    plugin.Struts(0.0);
    Run();
    EXPECT_EQ(g().weight_on_wheels, 0);
    EXPECT_EQ(Param(2005), 0.0);
}

TEST_F(ControlsScenario, YawDamperNeedsDcVoltageBAndNoHydraulics) {
    for (double dc_b : {28.0, 19.9}) {
        SCOPED_TRACE(dc_b);
        plugin.BodyState(100.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.1);  // yaw rate 0.1 rad/s
        supplies.dc_b = dc_b;
        Run(10);
        if (dc_b >= 20.0) {
            EXPECT_GT(Param(10006), 0.0);
        } else {
            EXPECT_EQ(Param(10006), 0.0);
        }
        plugin.BodyState(100.0, 0.0, 0.0);
        supplies.dc_b = 0.0;
        Run(100);
        ASSERT_EQ(Param(10006), 0.0);
    }
}

TEST_F(ControlsScenario, ReleaseReturnsTheStickAndPedalsToZero) {
    MasterInput(1000, 0.3f);
    MasterInput(1001, -0.2f);
    MasterInput(1002, 0.4f);
    Run();
    standin::SetFmMaster(true);  // now this instance writes its inputs out
    Run();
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
