// The command dispatcher on an aircraft of its own (kestrum_core): each command against the
// record field it sets, with the exact comparisons and bounds of its table.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "frame/command_dispatch.h"
#include "engine/engine.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

using kestrum::Aircraft;
using kestrum::Global_Params;
using kt::Plugin;

struct CleanHost {
    CleanHost() { standin::Reset(); }
};

// Calls the dispatcher directly, with no frame step in between, so a field read after Send holds
// what the dispatcher wrote. GoogleTest builds a new fixture for each test, but inside one test
// the state carries over from one Send to the next, and several tests count on that.
class Dispatch : public ::testing::Test {
protected:
    CleanHost clean;  // first, so that the aircraft binds to a fresh stand-in
    std::unique_ptr<Aircraft> aircraft = std::make_unique<Aircraft>();
    // Members are initialised in the order of declaration, so this reference must stay below the
    // pointer it dereferences.
    Aircraft& a = *aircraft;
    Global_Params g{};

    // The value goes in as the host would send it: either a plain position, or a panel number in
    // the integral part with the position packed into the fraction. Plugin::Panel builds the
    // second form.
    void Send(int command, float value) { kestrum::DispatchCommand(a, g, command, value); }
};

// Above 1 the integral part is the panel and the position is (fraction - 0.25) * 8. At 1 or below
// the value passes through unchanged with panel 0, so plain axis and switch values, negative ones
// included, survive the decoding.
TEST(DecodeCommandValue, SplitsPanelAndPosition) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int panel;
        float v;
    };
    // The fractions are sums of powers of two, so exact comparison works. For 21.375 the fraction
    // 0.375 gives (0.375 - 0.25) * 8 = 1.0. For 1.5 the panel is 1 and the position (0.5 - 0.25) *
    // 8 = 2.0. A value without a fraction gives (0 - 0.25) * 8 = -2.0, as in the last two rows.
    const Case cases[] = {
        {21.0f + 3.0f / 8.0f, 21, 1.0f},  {21.0f + 5.0f / 16.0f, 21, 0.5f},
        {21.0f + 1.0f / 4.0f, 21, 0.0f},  {22.0f + 1.0f / 8.0f, 22, -1.0f},
        {5.0f + 7.0f / 8.0f, 5, 5.0f},    {1.0f, 0, 1.0f},  // 1.0 is not decoded
        {1.5f, 1, 2.0f},                  {0.5f, 0, 0.5f},
        {-1.0f, 0, -1.0f},                {-30.5f, 0, -30.5f},
        // No panel fits the integral part of these: they reach only the command stage.
        {kInf, 0, -2.0f},                 {3.0e9f, 0, -2.0f},
    };
    for (const Case& c : cases) {
        const kestrum::CommandValue d = kestrum::DecodeCommandValue(c.value);
        EXPECT_EQ(d.panel, c.panel) << c.value;
        EXPECT_EQ(d.v, c.v) << c.value;
    }
    // NaN compares unequal to itself, so it can't be a row of the table and is tested with isnan
    // instead.
    const kestrum::CommandValue nan =
        kestrum::DecodeCommandValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.panel, 0);
    EXPECT_TRUE(std::isnan(nan.v));
}

// Device stage: panel 21, the electrical switches.
TEST_F(Dispatch, BatterySwitchesOnlyFromTheElectricalPanel) {
    Send(3020, Plugin::Panel(21, 1.0f));
    EXPECT_EQ(a.electrical.battery1_switch, 1);
    Send(3020, Plugin::Panel(21, 0.0f));
    EXPECT_EQ(a.electrical.battery1_switch, 0);
    // The switch is off at this point, so a handler that ignored the panel would turn it on here
    // and in the panel 22 case below.
    Send(3020, 1.0f);  // panel 0
    EXPECT_EQ(a.electrical.battery1_switch, 0);
    Send(3020, Plugin::Panel(22, 1.0f));
    EXPECT_EQ(a.electrical.battery1_switch, 0);
    Send(3053, Plugin::Panel(21, 1.0f));
    EXPECT_EQ(a.electrical.battery1_switch, 1);
    // Sent while the switch is on, because only then does it show that 0.5 actively switches off
    // and is not merely ignored.
    Send(3020, Plugin::Panel(21, 0.5f));  // on only at exactly 1
    EXPECT_EQ(a.electrical.battery1_switch, 0);

    // The second battery has its own pair of numbers, 3021 and 3054. The last check makes sure
    // that they leave the first battery's switch alone.
    Send(3021, Plugin::Panel(21, 1.0f));
    EXPECT_EQ(a.electrical.battery2_switch, 1);
    Send(3054, Plugin::Panel(21, 0.0f));
    EXPECT_EQ(a.electrical.battery2_switch, 0);
    EXPECT_EQ(a.electrical.battery1_switch, 0);
}

// Two positions act and the others keep the current state: 0.5 switches on, 0 switches off, while
// 1 and -1 change nothing.
TEST_F(Dispatch, GeneratorSwitchSetAtHalfClearedAtZero) {
    struct Step {
        int command;
        float position;
        int generator;
    };
    // The order matters, since each step starts from the state the last one left. Position 1.0
    // appears once after 0.5 and once after 0, and expects 1 and then 0, which shows that it holds
    // the switch and doesn't set it.
    const Step steps[] = {{3022, 0.5f, 1}, {3022, 1.0f, 1}, {3022, -1.0f, 1},
                          {3022, 0.0f, 0}, {3022, 1.0f, 0}, {3055, 0.5f, 1},
                          {3055, 0.0f, 0}};
    for (const Step& s : steps) {
        Send(s.command, Plugin::Panel(21, s.position));
        EXPECT_EQ(a.electrical.generator_switch, s.generator)
            << s.command << " at " << s.position;
    }
}

// Device stage: panel 22, lights and the warning reset.
TEST_F(Dispatch, ExteriorLightSettingsEachCommandItsOwnSlot) {
    struct Case {
        int command;
        int slot;
        bool dimmed;  // the middle position (-1) of the three-position switches is 0.5
    };
    const Case cases[] = {{3037, 0, false}, {3032, 1, false}, {3030, 2, true},
                          {3029, 3, true},  {3031, 4, true},  {3028, 5, false},
                          {3033, 6, false}};
    for (const Case& c : cases) {
        // A new host and aircraft for each command keep the other six slots at 0. With a shared
        // aircraft, settings from earlier rows would fail the slot check. The host reset has to
        // come before the aircraft.
        CleanHost clean_host;
        Aircraft fresh;
        Global_Params params{};
        kestrum::DispatchCommand(fresh, params, c.command, Plugin::Panel(22, 0.75f));
        for (int slot = 0; slot < 7; ++slot)
            EXPECT_EQ(fresh.lights.settings[slot], slot == c.slot ? 0.75f : 0.0f)
                << c.command << " slot " << slot;
        kestrum::DispatchCommand(fresh, params, c.command, Plugin::Panel(22, -1.0f));
        EXPECT_EQ(fresh.lights.settings[c.slot], c.dimmed ? 0.5f : -1.0f) << c.command;
        kestrum::DispatchCommand(fresh, params, c.command, Plugin::Panel(22, -0.5f));
        EXPECT_EQ(fresh.lights.settings[c.slot], -0.5f) << c.command;  // only -1 is dimmed
        // The slot holds -0.5 from the step before, so finding 0.75 would mean that the panel had
        // been ignored.
        kestrum::DispatchCommand(fresh, params, c.command, 0.75f);  // panel 0
        EXPECT_NE(fresh.lights.settings[c.slot], 0.75f) << c.command;
    }
}

// Both numbers of a pair write the same slot. They send different values, 0.25 and then 0.5, so
// that the second write can be told from the first.
TEST_F(Dispatch, CockpitLightingPairs) {
    const int pairs[3][2] = {{3034, 3056}, {3035, 3057}, {3036, 3058}};
    for (int i = 0; i < 3; ++i) {
        Send(pairs[i][0], Plugin::Panel(22, 0.25f));
        EXPECT_EQ(a.lights.cockpit_lighting[i], 0.25f);
        Send(pairs[i][1], Plugin::Panel(22, 0.5f));
        EXPECT_EQ(a.lights.cockpit_lighting[i], 0.5f);
    }
    Send(3034, 0.75f);  // panel 0: no device handler, and the command stage has none
    EXPECT_EQ(a.lights.cockpit_lighting[0], 0.5f);
}

// Position 1 clears the latches only from panel 22. The plain 1.0 decodes to panel 0, and the next
// send names panel 21, so after both the warning latch must still be set.
TEST_F(Dispatch, WarningResetClearsTheThreeLatches) {
    a.warnings.new_alert_latch = a.warnings.warning_latch = a.warnings.caution_latch = 1;
    Send(3040, 1.0f);
    Send(3040, Plugin::Panel(21, 1.0f));
    EXPECT_EQ(a.warnings.warning_latch, 1);
    Send(3040, Plugin::Panel(22, 1.0f));
    EXPECT_EQ(a.warnings.new_alert_latch, 0);
    EXPECT_EQ(a.warnings.warning_latch, 0);
    EXPECT_EQ(a.warnings.caution_latch, 0);
}

// Device stage: panel 23, bleed air.
TEST_F(Dispatch, BleedSwitchAndSetting) {
    Send(3043, Plugin::Panel(23, 0.5f));
    EXPECT_EQ(a.bleed.bleed_switch, 1);
    // A negative position counts as off, whereas 0.5 is already enough for on.
    Send(3043, Plugin::Panel(23, -1.0f));
    EXPECT_EQ(a.bleed.bleed_switch, 0);
    Send(3043, Plugin::Panel(23, 1.0f));
    Send(3043, Plugin::Panel(23, 0.0f));
    EXPECT_EQ(a.bleed.bleed_switch, 0);
    Send(3044, Plugin::Panel(23, 0.25f));
    EXPECT_EQ(a.bleed.setting, 0.25f);
    // A plain 0.75 carries no panel, so the stored 0.25 has to stay.
    Send(3044, 0.75f);
    EXPECT_EQ(a.bleed.setting, 0.25f);
}

// Device stage: panel 5, gear and brakes.
TEST_F(Dispatch, GearPanelSwitches) {
    const float down = Plugin::Panel(5, 1.0f);
    // The right position on the wrong panel: the handle must stay at 0 until the same number
    // arrives from panel 5.
    Send(3016, Plugin::Panel(21, 1.0f));
    EXPECT_EQ(a.gear.gear_handle, 0.0);
    Send(3016, down);
    EXPECT_EQ(a.gear.gear_handle, 1.0);
    Send(3049, Plugin::Panel(5, 0.0f));
    EXPECT_EQ(a.gear.gear_handle, 0.0);
    Send(3049, Plugin::Panel(5, 0.5f));
    EXPECT_EQ(a.gear.gear_handle, 0.5);  // stored as it comes

    Send(3015, down);
    EXPECT_TRUE(a.gear.launch_bar_switch);
    // The launch bar switch is a flag and 0.5 turns it off, unlike the gear handle above, which
    // keeps 0.5 as its value.
    Send(3048, Plugin::Panel(5, 0.5f));
    EXPECT_FALSE(a.gear.launch_bar_switch);

    Send(3017, Plugin::Panel(5, -1.0f));
    EXPECT_EQ(a.gear.flag45_switch, -1.0f);
    Send(3050, down);
    EXPECT_EQ(a.gear.flag45_switch, 1.0f);

    // The emergency handle stores its position as it comes, half travel included. Like the other
    // three controls here it answers to two numbers, 3018 and 3051, which share one field.
    Send(3018, Plugin::Panel(5, 0.5f));
    EXPECT_EQ(a.gear.emergency_handle, 0.5);
    Send(3051, down);
    EXPECT_EQ(a.gear.emergency_handle, 1.0);
    Send(3051, 0.0f);  // panel 0
    EXPECT_EQ(a.gear.emergency_handle, 1.0);
}

TEST_F(Dispatch, ParkingBrake) {
    // A brake value other than 0 lets the test tell the two kinds of release apart: a negative
    // position must leave 0.7 in place, and only 0 may clear it.
    a.gear.left.brake_command = a.gear.right.brake_command = 0.7;
    Send(3038, Plugin::Panel(5, 1.0f));
    EXPECT_TRUE(a.gear.parking_brake);
    EXPECT_EQ(a.gear.left.brake_command, 0.7);
    // Releases the brake first, so that the 0.25 on the next line has to set it again by itself.
    Send(3038, Plugin::Panel(5, -1.0f));
    Send(3038, Plugin::Panel(5, 0.25f));  // any position above 0 sets it
    EXPECT_TRUE(a.gear.parking_brake);
    // A negative position only releases the parking brake.
    Send(3038, Plugin::Panel(5, -1.0f));
    EXPECT_FALSE(a.gear.parking_brake);
    EXPECT_EQ(a.gear.left.brake_command, 0.7);
    EXPECT_EQ(a.gear.right.brake_command, 0.7);
    // 0 releases it and the brakes.
    Send(3038, Plugin::Panel(5, 1.0f));
    // Follows a fresh set, so both effects of position 0 can be seen: the flag goes from true to
    // false and the two brake commands from 0.7 to 0.
    Send(3038, Plugin::Panel(5, 0.0f));
    EXPECT_FALSE(a.gear.parking_brake);
    EXPECT_EQ(a.gear.left.brake_command, 0.0);
    EXPECT_EQ(a.gear.right.brake_command, 0.0);
}

// The brake commands reach the gear-panel handler from the command stage too, on any panel.
TEST_F(Dispatch, BrakeCommandsOnAnyPanel) {
    struct Case {
        int command;
        float value;
        double left, right;
    };
    // 74 applies both brakes fully and 75 releases them. The axes turn -1..1 into 1..0 by (1 -
    // value) / 2, so 0.5 gives 0.25, and -3 would give 2 but is held at 1. 2101 drives both sides,
    // 2112 the left and 2113 the right. In the last row 5.125 decodes to -1 and gives the same
    // full brake as a plain -1.
    const Case cases[] = {
        {74, 0.0f, 1.0, 1.0},     {75, 1.0f, 0.0, 0.0},      {2101, -1.0f, 1.0, 1.0},
        {2101, 1.0f, 0.0, 0.0},   {2101, 0.0f, 0.5, 0.5},    {2101, -3.0f, 1.0, 1.0},
        {2101, 0.5f, 0.25, 0.25}, {2112, -1.0f, 1.0, 0.3},   {2113, 0.0f, 0.3, 0.5},
        {2113, Plugin::Panel(5, -1.0f), 0.3, 1.0},
    };
    for (const Case& c : cases) {
        // 0.3 is not a result any row produces, so a side that still reads 0.3 was not written.
        a.gear.left.brake_command = a.gear.right.brake_command = 0.3;
        Send(c.command, c.value);
        EXPECT_EQ(a.gear.left.brake_command, c.left) << c.command << " " << c.value;
        EXPECT_EQ(a.gear.right.brake_command, c.right) << c.command << " " << c.value;
    }
}

TEST_F(Dispatch, SteeringButton) {
    struct Case {
        double launch_bar;
        float value;
        bool high_gain_before, launch_bar_before;
        bool high_gain, launch_bar_mode;
    };
    // Pressed means exactly 1; 0 and 0.5 clear both flags. When pressed, a launch bar at 0 sets
    // high gain and one above 0 sets launch-bar mode, each leaving the other flag as it was, which
    // is why the rows differ in their earlier flags. NaN fails both comparisons and so ends in the
    // clearing branch, like -0.5.
    const Case cases[] = {
        {0.0, 1.0f, false, false, true, false},  {0.0, 1.0f, false, true, true, true},
        {0.5, 1.0f, false, false, false, true},  {0.5, 1.0f, true, false, true, true},
        {0.0, 0.0f, true, true, false, false},   {0.5, 0.5f, true, true, false, false},
        // Pressed with the launch-bar position neither 0 nor above it: both flags clear.
        {-0.5, 1.0f, true, true, false, false},
        {std::numeric_limits<double>::quiet_NaN(), 1.0f, true, false, false, false},
    };
    for (const bool on_gear_panel : {false, true}) {
        for (const Case& c : cases) {
            // Position and both flags are written again before each send, since the handler keeps
            // one of the flags in some branches and would otherwise carry over the last row's
            // result.
            a.gear.launch_bar.current = c.launch_bar;
            a.gear.steering_high_gain = c.high_gain_before;
            a.gear.steering_launch_bar = c.launch_bar_before;
            // Panel 5 runs the handler in both stages; the outcome is that of one run.
            const float value = on_gear_panel ? Plugin::Panel(5, c.value) : c.value;
            Send(3014, value);
            EXPECT_EQ(a.gear.steering_high_gain, c.high_gain) << value << " " << c.launch_bar;
            EXPECT_EQ(a.gear.steering_launch_bar, c.launch_bar_mode)
                << value << " " << c.launch_bar;
        }
    }
}

TEST_F(Dispatch, HydraulicResetAfterGearCommandsAnd3025) {
    struct Case {
        int command;
        double engine_speed;
        double pump;
        bool low_speed_latch_cleared;
        bool turbine_latches_cleared;
    };
    // The reset has two independent halves with strict limits. Engine speed above 45 clears the
    // low-speed latch, and pump pressure above 1800 clears the two turbine latches, so 45.0 and
    // 1800.0 exactly clear nothing. The rows for 75 and 2101 each meet one limit only and show
    // that neither half waits for the other.
    const Case cases[] = {
        {3025, 45.5, 1800.5, true, true},  {3025, 45.0, 1800.0, false, false},
        {74, 46.0, 2000.0, true, true},    {75, 30.0, 2000.0, false, true},
        {2101, 50.0, 100.0, true, false},  {2112, 50.0, 3000.0, true, true},
        {2113, 50.0, 3000.0, true, true},  {3014, 50.0, 3000.0, true, true},
        {3016, 50.0, 3000.0, false, false},  // the gear handle does not reset
    };
    for (const Case& c : cases) {
        kestrum::Hydraulics& hyd = a.hydraulics;
        hyd.low_engine_speed_latch = hyd.deploy_request = hyd.turbine_hold_latch = 1;
        hyd.pump_pressure = c.pump;
        g.engine_speed = c.engine_speed;
        // 3016 works only from panel 5. Sent plain it would not reach its handler, and the row
        // would prove nothing about the gear handle.
        Send(c.command, c.command == 3016 ? Plugin::Panel(5, 1.0f) : 1.0f);
        EXPECT_EQ(hyd.low_engine_speed_latch, c.low_speed_latch_cleared ? 0 : 1) << c.command;
        EXPECT_EQ(hyd.deploy_request, c.turbine_latches_cleared ? 0 : 1) << c.command;
        EXPECT_EQ(hyd.turbine_hold_latch, c.turbine_latches_cleared ? 0 : 1) << c.command;
    }
    // The turbine latches need the deploy request.
    a.hydraulics.deploy_request = 0;
    // Pressure is far above the limit here, so the missing deploy request is the only thing that
    // keeps the hold latch set.
    a.hydraulics.turbine_hold_latch = 1;
    a.hydraulics.pump_pressure = 3000.0;
    Send(3025, 1.0f);
    EXPECT_EQ(a.hydraulics.turbine_hold_latch, 1);
}

// Command stage.
TEST_F(Dispatch, CommandStageRunsAfterTheDeviceStage) {
    Send(3011, 1.0f);
    EXPECT_EQ(a.positioner.positioner_switch, 1);
    Send(3011, 0.0f);
    EXPECT_EQ(a.positioner.positioner_switch, 0);
    Send(3011, Plugin::Panel(21, 1.0f));  // decoded to 1.0, whatever the panel
    EXPECT_EQ(a.positioner.positioner_switch, 1);
    // The switch is on before this, and 0.5 turns it off: it is on only at 1.
    Send(3046, 0.5f);
    EXPECT_EQ(a.positioner.positioner_switch, 0);
    // Not a plain 1.5: the fraction 0.5 decodes to (0.5 - 0.25) * 8 = 2.0, and arming accepts any
    // position above 0.
    Send(3072, 1.5f);  // panel 1, 2.0
    EXPECT_TRUE(a.dispatcher.arming);
}

TEST_F(Dispatch, TrimsNeedTheirBus) {
    struct Case {
        int command;
        double dc_a, dc_b;
        double roll_trim, pitch_trim;  // from 0
    };
    // Roll trim (93, 94) needs bus B and pitch trim (95, 96) bus A, each above 20 V, so 20.0 is
    // refused and 20.5 accepted. The refused rows put 28 V on the other bus to show that it can't
    // stand in. One command moves roll by 0.002 and pitch by 0.02.
    const Case cases[] = {
        {93, 28.0, 20.0, 0.0, 0.0},      {93, 0.0, 20.5, -0.002, 0.0},
        {94, 28.0, 20.0, 0.0, 0.0},      {94, 0.0, 28.0, 0.002, 0.0},
        {95, 20.0, 28.0, 0.0, 0.0},      {95, 20.5, 0.0, 0.0, 0.02},
        {96, 20.0, 28.0, 0.0, 0.0},      {96, 28.0, 0.0, 0.0, -0.02},
    };
    for (const Case& c : cases) {
        a.controls.roll.trim = 0.0;
        a.controls.pitch.trim_deg = 0.0;
        g.dc_voltage_a = c.dc_a;
        g.dc_voltage_b = c.dc_b;
        Send(c.command, 1.0f);
        EXPECT_EQ(a.controls.roll.trim, c.roll_trim) << c.command;
        EXPECT_EQ(a.controls.pitch.trim_deg, c.pitch_trim) << c.command;
    }
}

TEST_F(Dispatch, TrimsStopAtTheirBounds) {
    // Both buses are powered, so only the bounds can limit the step: -0.999 - 0.002 would be
    // -1.001 and stops at -1, while 7.99 + 0.02 would be 8.01 and stops at 8. Pitch is bounded
    // unevenly, from -3 to 8.
    g.dc_voltage_a = g.dc_voltage_b = 28.0;
    a.controls.roll.trim = -0.999;
    Send(93, 1.0f);
    EXPECT_EQ(a.controls.roll.trim, -1.0);
    a.controls.roll.trim = 0.9995;
    Send(94, 1.0f);
    EXPECT_EQ(a.controls.roll.trim, 1.0);
    a.controls.pitch.trim_deg = 7.99;
    Send(95, 1.0f);
    EXPECT_EQ(a.controls.pitch.trim_deg, 8.0);
    a.controls.pitch.trim_deg = -2.99;
    Send(96, 1.0f);
    EXPECT_EQ(a.controls.pitch.trim_deg, -3.0);
}

TEST_F(Dispatch, StickAndPedalAxesStoreTheRawValue) {
    // The axis isn't limited to -1..1 when it is stored. Being below 1, the value is not taken for
    // a panel code either.
    Send(2001, -1.5f);
    EXPECT_EQ(a.controls.pitch.input, -1.5);
    Send(2002, 0.3f);
    // The field is a double filled from a float, and 0.3f widened is not the double 0.3, so the
    // expected value has to go through the same conversion.
    EXPECT_EQ(a.controls.roll.input, static_cast<double>(0.3f));
    Send(2003, 0.3f);
    // Pedals are stored with the opposite sign and go to the shared parameters, not to the
    // aircraft's controls as pitch and roll do.
    EXPECT_EQ(g.yaw_input, -static_cast<double>(0.3f));
    Send(2003, -1.0f);
    EXPECT_EQ(g.yaw_input, 1.0);
}

TEST_F(Dispatch, ThrottleAxisOnTheMasterOnly) {
    struct Case {
        float axis;
        bool approach_idle;
        double throttle;
    };
    // Throttle is (1 - axis) / 2 * 100, so axis -1 is full power. Approach idle puts a floor of
    // 37.7 under it: axis 0.5 would give 25 and is raised to 37.7, while 0.2 gives about 40 and
    // passes unchanged.
    const Case cases[] = {{-1.0f, false, 100.0}, {1.0f, false, 0.0}, {0.0f, false, 50.0},
                          {1.0f, true, 37.7},    {-1.0f, true, 100.0}, {0.5f, true, 37.7},
                          {0.2f, true, (1.0 - static_cast<double>(0.2f)) * 0.5 * 100.0}};
    for (const Case& c : cases) {
        a.engine.quadrant.approach_idle = c.approach_idle;
        Send(2004, c.axis);
        EXPECT_EQ(a.engine.core.throttle, c.throttle) << c.axis << " " << c.approach_idle;
    }
    // The last row leaves about 40 with approach idle still on. The refused axis values below
    // would give 37.7 and 100, so either of them getting through would show.
    const double throttle = a.engine.core.throttle;
    const int queries = standin::FmMasterQueries();
    standin::SetFmMaster(false);
    Send(2004, 1.0f);
    EXPECT_EQ(a.engine.core.throttle, throttle);
    // One throttle axis command asks the host exactly once, even when the answer is no.
    EXPECT_EQ(standin::FmMasterQueries(), queries + 1);
    // Without the host's answer this instance is not the master either.
    standin::SetFmMaster(true);
    a.dispatcher.host.is_fm_master = nullptr;
    Send(2004, -1.0f);
    EXPECT_EQ(a.engine.core.throttle, throttle);
}

TEST_F(Dispatch, ThrottleSteps) {
    // A step is 1, held between 0, or 37.7 with approach idle, and 100: 99.5 + 1 stops at 100 and
    // 0.5 - 1 at 0.
    a.engine.core.throttle = 99.5;
    Send(3070, 1.0f);
    EXPECT_EQ(a.engine.core.throttle, 100.0);
    a.engine.core.throttle = 0.5;
    Send(3071, 1.0f);
    EXPECT_EQ(a.engine.core.throttle, 0.0);
    a.engine.quadrant.approach_idle = true;
    // 38 - 1 would be 37, below the approach-idle floor, so the step ends on 37.7.
    a.engine.core.throttle = 38.0;
    Send(3071, 1.0f);
    EXPECT_EQ(a.engine.core.throttle, 37.7);
    a.engine.core.throttle = 0.0;  // below the floor, as a start may leave it
    Send(3070, 1.0f);
    EXPECT_EQ(a.engine.core.throttle, 37.7);
    // No master test for the steps.
    standin::SetFmMaster(false);
    Send(3070, 1.0f);
    // 37.7 + 1 is rounded in binary, so this check allows for a few units in the last place where
    // the clamped results above compare exactly.
    EXPECT_DOUBLE_EQ(a.engine.core.throttle, 38.7);
}

TEST_F(Dispatch, CutoffToggleBetweenOffAndIdle) {
    kestrum::EngineCore& core = a.engine.core;
    // The lever as the engine update leaves it at throttle 0: the IDLE detent.
    kestrum::UpdateEngine(a.engine, g, 0.006, 1000.0, false);
    ASSERT_EQ(core.throttle_lever, 0.2f);
    // The toggle goes by the lever: from IDLE it moves it to 0 and cuts the fuel, and from 0 it
    // goes back to 0.2 and restores the fuel.
    Send(3024, 1.0f);
    EXPECT_EQ(core.throttle_lever, 0.0f);
    EXPECT_TRUE(core.fuel_cutoff);
    Send(3024, 0.0f);  // the value does not matter
    EXPECT_EQ(core.throttle_lever, 0.2f);
    EXPECT_FALSE(core.fuel_cutoff);

    // Above IDLE, and on the approach-idle floor, the toggle does nothing.
    for (const bool approach : {false, true}) {
        a.engine.quadrant.approach_idle = approach;
        core.throttle = 0.0;
        // From throttle 0 the first pass steps up to 1, and the second steps down but is lifted to
        // the 37.7 floor. Either way the throttle is above 0 before the update.
        Send(approach ? 3071 : 3070, 1.0f);
        g.weight_on_wheels = 0;
        // The throttle steps change the throttle; the engine update then has to run to bring the
        // lever along, and the lever is what the toggle looks at.
        kestrum::UpdateEngine(a.engine, g, 0.006, 1000.0, approach);
        const float lever = core.throttle_lever;
        ASSERT_GT(lever, 0.2f);
        Send(3024, 1.0f);
        EXPECT_EQ(core.throttle_lever, lever);
        EXPECT_FALSE(core.fuel_cutoff);
    }
}

TEST_F(Dispatch, EngineSwitch) {
    kestrum::Starter& starter = a.engine.starter;
    double& engine_switch = a.engine.core.engine_switch;

    // Start position before the starter is ready: stored, the starter left alone.
    starter.timer_s = 3.0;
    Send(3019, 1.0f);
    EXPECT_EQ(engine_switch, 1.0);
    EXPECT_EQ(starter.target, 0.0);
    EXPECT_EQ(starter.timer_s, 3.0);

    starter.ready = true;
    // A target other than 100 shows that the start position, once the starter is ready, raises it
    // to 100 and sets the timer to 45.
    starter.target = 87.0;
    Send(3052, 1.0f);
    EXPECT_EQ(starter.target, 100.0);
    EXPECT_EQ(starter.timer_s, 45.0);

    Send(3019, 0.5f);
    EXPECT_EQ(engine_switch, 0.5);
    EXPECT_EQ(starter.target, 100.0);

    // Off does more than store the position: it also drops the target to 0 and withdraws ready, so
    // the start position alone won't start the engine again until ready is set once more.
    Send(3019, 0.0f);
    EXPECT_EQ(engine_switch, 0.0);
    EXPECT_EQ(starter.target, 0.0);
    EXPECT_FALSE(starter.ready);

    Send(3052, 0.75f);  // any other value is stored
    EXPECT_EQ(engine_switch, 0.75);
}

TEST_F(Dispatch, StarterButtonNeedsSwitchOnAndBusPowered) {
    struct Case {
        double engine_switch;
        std::uint8_t bus_powered;
        double target;
    };
    // The button sets the target to 87 only with the engine switch at 0.5 and the bus powered. The
    // start position 1.0 doesn't count as on here.
    for (const Case c : {Case{0.5, 1, 87.0}, Case{0.5, 0, 0.0}, Case{1.0, 1, 0.0},
                         Case{0.0, 1, 0.0}}) {
        a.engine.starter.target = 0.0;
        a.engine.core.engine_switch = c.engine_switch;
        a.electrical.bus_powered = c.bus_powered;
        Send(3023, 1.0f);
        EXPECT_EQ(a.engine.starter.target, c.target)
            << c.engine_switch << " " << int{c.bus_powered};
    }
}

TEST_F(Dispatch, SwitchesAndLevers) {
    Send(3012, -1.0f);
    EXPECT_EQ(a.controls.speed_brake.switch_position, -1.0);
    Send(3012, 1.0f);
    EXPECT_EQ(a.controls.speed_brake.switch_position, 1.0);
    Send(3013, 0.5f);
    EXPECT_EQ(a.controls.flaps.lever, 0.5f);
    Send(3047, 1.0f);
    EXPECT_EQ(a.controls.flaps.lever, 1.0f);
    Send(3027, 0.0f);
    EXPECT_EQ(a.controls.flaps.mode, 0.0f);
    Send(3041, -1.0f);
    EXPECT_EQ(a.controls.yaw.rudder_trim_switch, -1.0f);
    // For the canopy 0.5 already counts as on, unlike the battery switches, which need exactly 1.
    Send(3042, 0.5f);
    EXPECT_EQ(a.damage_canopy.canopy_switch, 1);
    Send(3042, -1.0f);
    EXPECT_EQ(a.damage_canopy.canopy_switch, 0);
    Send(3045, 0.0f);
    EXPECT_FALSE(a.controls.yaw.yaw_damper_switch);
    Send(3045, 1.0f);
    EXPECT_TRUE(a.controls.yaw.yaw_damper_switch);
    Send(3045, -1.0f);
    EXPECT_FALSE(a.controls.yaw.yaw_damper_switch);
    // Tried after a negative position has cleared the flag, so it is 0.5 itself that sets it: the
    // damper is on at any of the tested positions above 0.
    Send(3045, 0.5f);
    EXPECT_TRUE(a.controls.yaw.yaw_damper_switch);
}

TEST_F(Dispatch, KeyboardStepsOfStickAndPedals) {
    // Steps stop at -1 and 1.
    struct Case {
        int command;
        // A pointer, because yaw input lives in the shared parameters while pitch and roll live in
        // the aircraft; this way one table covers all three.
        double* target;
        double from, to;
    };
    double& pitch = a.controls.pitch.input;
    double& roll = a.controls.roll.input;
    double& yaw = g.yaw_input;
    // Yaw and roll move by 0.01 and pitch by 0.005. A step that would pass the end stops on it:
    // 0.995 + 0.01 gives 1.0. 3061 centres yaw, and both 3067 and 3069 centre roll.
    const Case cases[] = {
        {3059, &yaw, 0.0, 0.01},     {3059, &yaw, 0.995, 1.0},    {3060, &yaw, 0.0, -0.01},
        {3060, &yaw, -0.995, -1.0},  {3061, &yaw, 0.7, 0.0},      {3062, &pitch, 0.0, -0.005},
        {3062, &pitch, -0.998, -1.0}, {3064, &pitch, 0.0, 0.005}, {3064, &pitch, 0.998, 1.0},
        {3066, &roll, 0.0, -0.01},   {3066, &roll, -0.995, -1.0}, {3068, &roll, 0.0, 0.01},
        {3068, &roll, 0.995, 1.0},   {3067, &roll, 0.4, 0.0},     {3069, &roll, -0.4, 0.0},
        {3064, &pitch, 1.5, 1.0},  // a raw axis value beyond 1 is brought back by a step
    };
    for (const Case& c : cases) {
        *c.target = c.from;
        Send(c.command, 1.0f);
        EXPECT_EQ(*c.target, c.to) << c.command << " from " << c.from;
    }
}

TEST_F(Dispatch, ArmingActionsWhileArmed) {
    // Not armed yet, so neither command may send the host anything.
    Send(3073, 1.0f);
    Send(3074, 1.0f);
    EXPECT_EQ(standin::ActionCount(), 0);

    Send(3072, 1.0f);
    ASSERT_TRUE(a.dispatcher.arming);
    Send(3073, 1.0f);
    ASSERT_EQ(standin::ActionCount(), 1);
    // 3073 sends one action and 3074 three, which makes four in all. The 0.0 shows that 3074
    // doesn't look at its value.
    Send(3074, 0.0f);
    ASSERT_EQ(standin::ActionCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const standin::Action act = standin::ActionAt(i);
        EXPECT_EQ(act.device, 0u);
        EXPECT_EQ(act.action, 83u);
        EXPECT_EQ(act.value, 1.0);
    }

    Send(3072, 0.0f);
    EXPECT_FALSE(a.dispatcher.arming);
    // Any position above 0 arms; 0 and negative positions disarm.
    Send(3072, 0.5f);
    EXPECT_TRUE(a.dispatcher.arming);
    Send(3072, -1.0f);
    EXPECT_FALSE(a.dispatcher.arming);
    Send(3074, 1.0f);
    EXPECT_EQ(standin::ActionCount(), 4);
}

// The host may answer an action by clearing the arming flag; 3074 tests the flag before
// each of its three repetitions and stops at the first that finds it clear.
Aircraft* g_disarm_aircraft = nullptr;
// Number of the action during which the host clears the flag.
int g_disarm_after = 0;
int g_disarm_actions = 0;

// The host entry is a plain function pointer that receives no context, so the aircraft and the
// counters have to be globals. The flag is cleared inside the call, which puts the change between
// two of the dispatcher's repetitions.
void DisarmingHost(unsigned device, unsigned action, double value) {
    EXPECT_EQ(device, 0u);
    EXPECT_EQ(action, 83u);
    EXPECT_EQ(value, 1.0);
    if (++g_disarm_actions == g_disarm_after) g_disarm_aircraft->dispatcher.arming = false;
}

TEST_F(Dispatch, ArmingRepeatsStopWhenTheFlagClears) {
    a.dispatcher.host.dispatch_action_to_device = DisarmingHost;
    g_disarm_aircraft = &a;
    for (const int disarm_after : {1, 2, 3, 4}) {
        g_disarm_after = disarm_after;
        g_disarm_actions = 0;
        // Armed again on each pass, because the pass before may have left the flag clear.
        Send(3072, 1.0f);
        Send(3074, 1.0f);
        // Clearing on action 1 or 2 stops the series there. On 3 the series is complete anyway,
        // and 4 is never reached, so only then does the flag stay set.
        EXPECT_EQ(g_disarm_actions, disarm_after < 3 ? disarm_after : 3) << disarm_after;
        EXPECT_EQ(a.dispatcher.arming, disarm_after > 3) << disarm_after;
    }
    // The aircraft goes away with the fixture, so the global must not keep pointing at it.
    g_disarm_aircraft = nullptr;
}

TEST_F(Dispatch, UnknownNumbersAndPanelsChangeNothing) {
    struct Case {
        int command;
        float value;
    };
    // The last two rows are known numbers sent plain, with positions that would act from their own
    // panel, such as 0.5 for the generator.
    const Case cases[] = {
        {3026, 1.0f}, {3063, 1.0f}, {3065, 1.0f}, {76, 1.0f}, {92, 1.0f}, {0, 1.0f},
        {-1, 1.0f}, {9999, Plugin::Panel(7, 1.0f)},
        // Known numbers on a panel that does not handle them.
        {3020, Plugin::Panel(5, 1.0f)}, {3016, Plugin::Panel(21, 1.0f)},
        {3043, Plugin::Panel(22, 1.0f)}, {3037, Plugin::Panel(23, 1.0f)},
        {3044, Plugin::Panel(6, 0.0f)}, {3015, 1.0f}, {3022, 0.5f},
    };
    for (const Case& c : cases) {
        auto before = std::make_unique<unsigned char[]>(sizeof(Aircraft));
        // Comparing the raw bytes of the whole aircraft catches a write to any field, without a
        // list of fields to keep up to date. Memory that the aircraft only points to is not
        // covered.
        std::memcpy(before.get(), static_cast<const void*>(&a), sizeof(Aircraft));
        const Global_Params g_before = g;
        Send(c.command, c.value);
        EXPECT_EQ(std::memcmp(before.get(), static_cast<const void*>(&a), sizeof(Aircraft)), 0)
            << c.command << " " << c.value;
        EXPECT_EQ(std::memcmp(&g_before, &g, sizeof g), 0) << c.command;
    }
    EXPECT_EQ(standin::ActionCount(), 0);
}

}  // namespace
