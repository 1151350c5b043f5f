// Every pilot command, one row per command number and panel, against every record field the
// dispatcher can reach. Each row runs on a fresh aircraft whose fields all hold a sentinel
// (twice, with two different sentinels), so a row shows both what the command writes and
// that it writes nothing else.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/command_dispatch.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"

namespace {

using kestrum::Aircraft;
using kestrum::Global_Params;

// Index of the watched fields. RunRows walks it from 0 up to the count, uses it to subscript its
// array of expected values and hands each entry to SlotOf, so the enumerators must stay contiguous
// and start at 0. A new field needs an entry here and a case in SlotOf; from then on every row
// also checks that its command leaves that field alone.
enum Field {
    // landing gear
    kLaunchBarSwitch, kGearHandle, kHighGain, kLaunchBarSteering, kFlag45Switch,
    // The brake commands run from 0 (released) to 1 (full), the opposite sense to the axis value
    // that sets them.
    kEmergencyHandle, kParkingBrake, kLeftBrake, kRightBrake, kLaunchBarPosition,
    kLaunchBarCopy, kCommonLeg, kSteeringCommand,
    // flight controls, flaps, speed brake
    kPitchInput, kPitchTrim, kRollInput, kRollTrim, kYawInput, kRudderTrim,
    // The rudder-trim switch, the flap lever and the flap mode are stored in single precision, so
    // the values expected for them have to be exact floats.
    kRudderTrimSwitch, kYawDamper, kSpeedBrakeSwitch, kFlapLever, kFlapMode,
    // engine
    kThrottle, kEngineSwitch, kThrottleLever, kFuelCutoff, kStarterTarget, kStarterSpeed,
    // The starter-ready flag and the approach-idle flag are inputs of the engine commands: the
    // first decides whether the start position arms the starter, the second raises the lowest
    // throttle from 0 to 37.7.
    kStarterTimer, kStarterReady, kApproachIdle,
    // electrical
    kBattery1, kBattery2, kGenerator, kBusPowered,
    // exterior lights and cockpit lighting
    kLight0, kLight1, kLight2, kLight3, kLight4, kLight5, kLight6,
    kCockpitLight1, kCockpitLight2, kCockpitLight3,
    // warning latches
    kNewAlertLatch, kWarningLatch, kCautionLatch,
    // the step's own records
    kPositionerSwitch, kCanopySwitch, kBleedSwitch, kBleedSetting,
    // hydraulics
    kLowSpeedLatch, kDeployRequest, kHoldLatch, kPumpPressure,
    // dispatcher
    kArming,
    // G_Params read by the commands
    kDcVoltageA, kDcVoltageB, kEngineSpeed,
    // Must stay last: it is the number of fields, the size of the expected array and the end of
    // the loops, and not a field itself.
    kFieldCount
};

// One field of any of the four storage types, read and written as a double.
struct Slot {
    // A borrowed string literal, used in failure messages.
    const char* name;
    // One of these four pointers is set by the helpers below and the others stay null; Get and Set
    // pick the storage type by which one it is. The slot owns nothing and is valid as long as the
    // aircraft and the parameters it points into.
    double* d = nullptr;
    float* f = nullptr;
    bool* b = nullptr;
    std::uint8_t* u = nullptr;

    // Widening a float to double is exact, so a float field reads back as the float's own value: a
    // stored 0.2f reads as about 0.200000003 and not as 0.2. Expected values are compared with
    // this result without a tolerance.
    double Get() const {
        if (d) return *d;
        if (f) return static_cast<double>(*f);
        if (b) return *b ? 1.0 : 0.0;
        return static_cast<double>(*u);
    }
    // Const because it changes the field pointed to and not the slot. A float field rounds x to
    // single precision, a bool takes any non-zero x as true, and a byte drops the fraction. The x
    // for a byte must lie in 0 to 255, since converting a value outside that range is undefined.
    void Set(double x) const {
        if (d) *d = x;
        else if (f) *f = static_cast<float>(x);
        else if (b) *b = x != 0.0;
        else *u = static_cast<std::uint8_t>(x);
    }
};

// The four makers differ in the pointer they fill. Each takes a reference of the exact type, so a
// case in SlotOf that names the wrong storage type does not compile: a float cannot bind to a
// double reference.
Slot D(const char* n, double& x) { Slot s{n}; s.d = &x; return s; }
Slot F(const char* n, float& x) { Slot s{n}; s.f = &x; return s; }
Slot B(const char* n, bool& x) { Slot s{n}; s.b = &x; return s; }
Slot U(const char* n, std::uint8_t& x) { Slot s{n}; s.u = &x; return s; }

// Maps a field to its place in this aircraft or in these parameters. The result points into both
// arguments, so RunRows asks for it again for each new aircraft and does not keep it. The case
// labels bind the names to the storage, so the order of the cases does not matter.
Slot SlotOf(Aircraft& a, Global_Params& g, Field field) {
    auto& gear = a.gear;
    auto& c = a.controls;
    auto& e = a.engine;
    auto& el = a.electrical;
    auto& l = a.lights;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a field added to the enum without a case here.
    switch (field) {
    case kLaunchBarSwitch: return B("launch-bar switch", gear.launch_bar_switch);
    case kGearHandle: return D("gear handle", gear.gear_handle);
    case kHighGain: return B("steering high-gain flag", gear.steering_high_gain);
    case kLaunchBarSteering: return B("steering launch-bar flag", gear.steering_launch_bar);
    case kFlag45Switch: return F("flag-45 switch", gear.flag45_switch);
    case kEmergencyHandle: return D("emergency gear handle", gear.emergency_handle);
    case kParkingBrake: return B("parking brake", gear.parking_brake);
    case kLeftBrake: return D("left brake command", gear.left.brake_command);
    case kRightBrake: return D("right brake command", gear.right.brake_command);
    case kLaunchBarPosition: return D("launch-bar position", gear.launch_bar.current);
    case kLaunchBarCopy: return D("launch-bar position copy", gear.launch_bar_position);
    case kCommonLeg: return D("common leg position", gear.common_position);
    case kSteeringCommand: return D("steering command", gear.steering_command);
    case kPitchInput: return D("pitch input", c.pitch.input);
    case kPitchTrim: return D("pitch trim", c.pitch.trim_deg);
    case kRollInput: return D("roll input", c.roll.input);
    case kRollTrim: return D("roll trim", c.roll.trim);
    // Unlike the pitch and roll inputs, the yaw input is kept in G_Params and not in the controls
    // record, so the pedal commands need g as well as the aircraft.
    case kYawInput: return D("yaw input", g.yaw_input);
    case kRudderTrim: return D("rudder trim", c.yaw.rudder_trim);
    case kRudderTrimSwitch: return F("rudder-trim switch", c.yaw.rudder_trim_switch);
    case kYawDamper: return B("yaw-damper switch", c.yaw.yaw_damper_switch);
    case kSpeedBrakeSwitch: return D("speed-brake switch", c.speed_brake.switch_position);
    case kFlapLever: return F("flap lever", c.flaps.lever);
    case kFlapMode: return F("flap mode", c.flaps.mode);
    case kThrottle: return D("throttle", e.core.throttle);
    case kEngineSwitch: return D("engine switch", e.core.engine_switch);
    case kThrottleLever: return F("throttle-lever position", e.core.throttle_lever);
    case kFuelCutoff: return B("fuel cutoff", e.core.fuel_cutoff);
    case kStarterTarget: return D("starter target", e.starter.target);
    case kStarterSpeed: return D("starter speed", e.starter.speed);
    case kStarterTimer: return D("starter timer", e.starter.timer_s);
    case kStarterReady: return B("starter-ready flag", e.starter.ready);
    case kApproachIdle: return B("approach-idle flag", e.quadrant.approach_idle);
    case kBattery1: return U("battery 1 switch", el.battery1_switch);
    case kBattery2: return U("battery 2 switch", el.battery2_switch);
    case kGenerator: return U("generator switch", el.generator_switch);
    case kBusPowered: return U("bus-powered flag", el.bus_powered);
    case kLight0: return F("exterior-light setting 0", l.settings[0]);
    case kLight1: return F("exterior-light setting 1", l.settings[1]);
    case kLight2: return F("exterior-light setting 2", l.settings[2]);
    case kLight3: return F("exterior-light setting 3", l.settings[3]);
    case kLight4: return F("exterior-light setting 4", l.settings[4]);
    case kLight5: return F("exterior-light setting 5", l.settings[5]);
    case kLight6: return F("exterior-light setting 6", l.settings[6]);
    // The names count from 1 and the array from 0: setting 1 is element 0.
    case kCockpitLight1: return F("cockpit-lighting setting 1", l.cockpit_lighting[0]);
    case kCockpitLight2: return F("cockpit-lighting setting 2", l.cockpit_lighting[1]);
    case kCockpitLight3: return F("cockpit-lighting setting 3", l.cockpit_lighting[2]);
    case kNewAlertLatch: return U("new-alert latch", a.warnings.new_alert_latch);
    case kWarningLatch: return U("warning latch", a.warnings.warning_latch);
    case kCautionLatch: return U("caution latch", a.warnings.caution_latch);
    case kPositionerSwitch: return U("positioner switch", a.positioner.positioner_switch);
    case kCanopySwitch: return U("canopy switch", a.damage_canopy.canopy_switch);
    case kBleedSwitch: return U("bleed switch", a.bleed.bleed_switch);
    case kBleedSetting: return F("bleed setting", a.bleed.setting);
    case kLowSpeedLatch: return U("low-engine-speed latch", a.hydraulics.low_engine_speed_latch);
    case kDeployRequest: return U("deploy request", a.hydraulics.deploy_request);
    case kHoldLatch: return U("turbine hold latch", a.hydraulics.turbine_hold_latch);
    case kPumpPressure: return D("pump pressure", a.hydraulics.pump_pressure);
    case kArming: return B("arming flag", a.dispatcher.arming);
    // The two voltages and the engine speed gate some of the commands. As watched fields they can
    // be preset by a row, and they also show that no command in the tables writes them.
    case kDcVoltageA: return D("DC voltage A", g.dc_voltage_a);
    case kDcVoltageB: return D("DC voltage B", g.dc_voltage_b);
    case kEngineSpeed: return D("engine speed", g.engine_speed);
    // The count is named so that the switch covers the whole enum; it falls through to the return
    // below.
    case kFieldCount: break;
    }
    // Gives the function a result on every path. The loops stop before the count, so the tests do
    // not get here.
    return D("?", g.body_vx);
}

// A click: panel + (position + 2) / 8, as the cockpit packs it.
float P(int panel, float position) {
    // Example: panel 5 at position 1 is 5 + 3/8 = 5.375, and decoding takes the fraction times 8
    // minus 2, which is 1 again. Eighths and the half positions used here are exact in binary, so
    // the tests can expect exact positions. Position -2 gives the bare panel number, and a
    // position must stay below 6 or the sum runs into the next panel.
    return static_cast<float>(panel) + (position + 2.0f) / 8.0f;
}

// Not above 1, so it is not taken for a panel click and reaches a handler as it is. The rows use
// it to pin down how the clamps and comparisons treat it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the brake commands become for a working value v.
double Brake(float v) {
    // Maps the axis from -1 .. 1 to 1 .. 0: 0.5 gives 0.25, -1 gives 1 and 5 gives -2, clamped to
    // 0. The widening comes before the subtraction because the comparison is exact and
    // single-precision arithmetic could differ in the last bits. For NaN, fmax returns its other
    // argument, 0, so the brake is released; the order of the two clamps therefore matters.
    return std::fmin(1.0, std::fmax(0.0, (1.0 - static_cast<double>(v)) * 0.5));
}

// One assignment, used both for what is set before the command and for what is expected after it.
// For a float field an expected value must be exactly representable as a float, hence the casts
// such as static_cast<double>(0.2f) in the tables.
struct Change {
    Field field;
    double value;
};

using Changes = std::vector<Change>;

// Joins two lists in order. RunRows applies a list from front to back, so for a field named twice
// the right-hand operand wins: kResetMet + {kEngineSpeed, 45.0} first sets 50 and then 45. The
// rows use this to vary one condition of a shared set.
Changes operator+(Changes a, const Changes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One dispatch and its complete effect. The rows are brace-initialised by position and mostly stop
// after the fourth member, so a new member belongs at the end with a default.
struct Row {
    int command;
    // A value above 1 is read as a panel click even when it was not meant as one: 1.5 is panel 1
    // at position 2. Values up to 1, negative ones included, are plain.
    float value;      // as the host sends it
    // Needed where the sentinels would not meet a gate, or would meet it in just one of the two
    // runs. The approach-idle flag, for example, is false in one run and true in the other.
    Changes given;    // preconditions, on top of the sentinels
    Changes changes;  // what the command writes; every other field keeps its value
    // Checked for every row, so a row that leaves it at 0 also states that its command dispatches
    // no action.
    int actions = 0;  // host dispatches of action 83 to device 0
    // Null leaves the host as the reset at the start of the run left it.
    void (*host)() = nullptr;  // how the host answers, where that matters
};

// Two sentinel sets, so that a write of true, false, 0 or 1 shows in at least one of them.
void Preset(Aircraft& a, Global_Params& g, int variant) {
    // Covers every field, including those in G_Params, so no watched field keeps its constructed
    // value. Members outside the enum, such as the trim steps, do keep theirs.
    for (int i = 0; i < kFieldCount; ++i) {
        const Slot s = SlotOf(a, g, static_cast<Field>(i));
        // A byte gets 0x5A, which is neither 0 nor 1, so both a set and a clear show in the first
        // run. A bool has no third value: setting it shows in the first run and clearing it in the
        // second. The numbers 0.375 and -0.625 are exact in single precision too and lie below the
        // gates on voltage, engine speed and pump pressure, so those gates are closed unless a row
        // opens them.
        if (s.b) s.Set(variant == 0 ? 0.0 : 1.0);
        else if (s.u) s.Set(variant == 0 ? 0x5A : 0.0);
        else s.Set(variant == 0 ? 0.375 : -0.625);
    }
}

// Exact equality, with two NaNs counted as equal because a NaN axis value is expected to be stored
// as NaN. Positive and negative zero also compare equal, so the sign of a zero is not checked.
bool Same(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

// Runs each row twice, once per sentinel set, in a fixed order: reset the host, build and preset
// the aircraft, apply the row's preconditions, take the snapshot, dispatch once, compare. The
// optional function adjusts members that have no Field, and it runs before the snapshot so that
// its effects count as the starting state.
void RunRows(const std::vector<Row>& rows, void (*extra)(Aircraft&) = nullptr) {
    for (const Row& row : rows) {
        for (int variant = 0; variant < 2; ++variant) {
            // The host's state is global, so it is reset before each run, and the row's own host
            // setup has to follow or the reset would undo it.
            standin::Reset();
            if (row.host) row.host();
            // A new aircraft for each run, so a latch or trim left by one command cannot influence
            // the next row.
            auto aircraft = std::make_unique<Aircraft>();
            Aircraft& a = *aircraft;
            Global_Params g{};
            Preset(a, g, variant);
            // After the presets, so that a precondition replaces the sentinel of its field.
            for (const Change& c : row.given) SlotOf(a, g, c.field).Set(c.value);
            if (extra) extra(a);
            // Filled by reading the fields back and not from the row's numbers, because a field
            // may have rounded what was set: a lever given as 0.6 holds the nearest float, and
            // that is what must still be there afterwards.
            double expected[kFieldCount];
            for (int i = 0; i < kFieldCount; ++i)
                expected[i] = SlotOf(a, g, static_cast<Field>(i)).Get();
            // Overlays the row's effects on the snapshot; what is not named here keeps its
            // starting value and is thereby expected to be unchanged.
            for (const Change& c : row.changes) expected[c.field] = c.value;
            // Taken just before the dispatch, so that the count below covers this command alone.
            const int actions_before = standin::ActionCount();

            kestrum::DispatchCommand(a, g, row.command, row.value);

            // Failures are expectations and not assertions, so one run can report several fields.
            // The text names the row by command and value, and the sentinel set tells which of the
            // two runs differed.
            const std::string where = "command " + std::to_string(row.command) + " value " +
                                      std::to_string(row.value) + " sentinels " +
                                      std::to_string(variant);
            // Goes through all watched fields and not just the changed ones; this is how a stray
            // write is found.
            for (int i = 0; i < kFieldCount; ++i) {
                const Slot s = SlotOf(a, g, static_cast<Field>(i));
                EXPECT_TRUE(Same(s.Get(), expected[i]))
                    << where << ": " << s.name << " is " << s.Get() << ", expected "
                    << expected[i];
            }
            // The number of new actions is compared even when none is expected. The loop below
            // then looks at those new entries alone, starting from the earlier count.
            EXPECT_EQ(standin::ActionCount() - actions_before, row.actions) << where;
            for (int i = actions_before; i < standin::ActionCount(); ++i) {
                const standin::Action act = standin::ActionAt(i);
                EXPECT_EQ(act.device, 0u) << where;
                EXPECT_EQ(act.action, 83u) << where;
                EXPECT_EQ(act.value, 1.0) << where;
            }
        }
    }
}

// Both conditions of the hydraulic reset met, and what it then does.
const Changes kResetMet = {{kEngineSpeed, 50.0}, {kPumpPressure, 2000.0},
                           {kLowSpeedLatch, 1.0}, {kDeployRequest, 1.0}, {kHoldLatch, 1.0}};
// The byte latches are expected to be exactly 0. kResetMet starts them at 1, so the clearing shows
// with both sentinel sets.
const Changes kResetClears = {{kLowSpeedLatch, 0.0}, {kDeployRequest, 0.0}, {kHoldLatch, 0.0}};

// The launch-bar position, with its copy, and the two steering flags before the button.
Changes Steering(double launch_bar, bool high_gain, bool launch_bar_flag) {
    // Sets the position and its copy to the same value, so a row holds whichever of the two the
    // button consults. At 0 the button sets the high-gain flag, above 0 the launch-bar flag, and
    // the other flag keeps the value given here. That is why the flags are given explicitly and
    // not left to the sentinels.
    return {{kLaunchBarPosition, launch_bar}, {kLaunchBarCopy, launch_bar},
            {kHighGain, high_gain ? 1.0 : 0.0}, {kLaunchBarSteering, launch_bar_flag ? 1.0 : 0.0}};
}

// For double fields: the launch-bar position as an input and the pitch input as a result. The
// float constant above is for values sent by the host.
constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();

// The gear and brakes panel (5), with the six numbers that also have a command handler.
TEST(CommandTable, GearAndBrakesPanel) {
    // Brake effects shared by the rows: 1 is full on and 0 is off. Each is joined with
    // kResetClears where the row also meets the conditions of the hydraulic reset.
    const Changes both_on = {{kLeftBrake, 1.0}, {kRightBrake, 1.0}};
    const Changes both_off = {{kLeftBrake, 0.0}, {kRightBrake, 0.0}};
    // Two kinds of command meet here. The brake and steering numbers act on a plain value and on a
    // click from any panel, and also run the hydraulic reset; the others need a click of panel 5,
    // so their plain 1.0 and their clicks of other panels change nothing. Rows without kResetMet
    // leave engine speed and pump pressure at the sentinels, below 45 and 1800, so they expect the
    // latches to stay. For the steering button and the launch-bar switch, position 0.5 counts as
    // not pressed.
    const std::vector<Row> rows = {
        // 74, 75: both brakes full on, off; on any panel, always with the hydraulic reset.
        {74, 1.0f, {}, both_on},
        {74, 0.0f, {}, both_on},
        {74, P(5, 1.0f), kResetMet, both_on + kResetClears},
        {74, P(21, 0.0f), kResetMet, both_on + kResetClears},
        {75, 1.0f, kResetMet, both_off + kResetClears},
        {75, P(5, 1.0f), {}, both_off},
        {75, P(22, 1.0f), {}, both_off},
        // 2101: both brakes from the toe-brake axis, clamped to 0 .. 1, in double.
        {2101, 0.5f, {}, {{kLeftBrake, 0.25}, {kRightBrake, 0.25}}},
        {2101, -1.0f, {}, both_on},
        {2101, 1.0f, {}, both_off},
        {2101, 0.3f, {}, {{kLeftBrake, Brake(0.3f)}, {kRightBrake, Brake(0.3f)}}},
        {2101, -30.5f, {}, both_on},
        {2101, P(5, -2.0f), kResetMet, both_on + kResetClears},  // v = -2: 1.5 clamped
        {2101, P(5, 5.0f), {}, both_off},                         // v = 5: -2 clamped
        {2101, P(23, 0.5f), {}, {{kLeftBrake, 0.25}, {kRightBrake, 0.25}}},
        {2101, kNaN, {}, both_off},  // the clamp's rule for a value that is not a number
        // 2112, 2113: one brake each.
        {2112, 0.5f, {}, {{kLeftBrake, 0.25}}},
        {2112, 0.3f, kResetMet, Changes{{kLeftBrake, Brake(0.3f)}} + kResetClears},
        {2112, -3.0f, {}, {{kLeftBrake, 1.0}}},
        {2112, P(5, 0.0f), {}, {{kLeftBrake, 0.5}}},
        {2112, P(7, 1.0f), {}, {{kLeftBrake, 0.0}}},
        {2112, kNaN, {}, {{kLeftBrake, 0.0}}},
        {2113, 0.5f, {}, {{kRightBrake, 0.25}}},
        {2113, 0.3f, kResetMet, Changes{{kRightBrake, Brake(0.3f)}} + kResetClears},
        {2113, 1.0f, {}, {{kRightBrake, 0.0}}},
        {2113, P(5, -1.0f), {}, {{kRightBrake, 1.0}}},
        {2113, P(21, 4.0f), {}, {{kRightBrake, 0.0}}},
        {2113, kNaN, {}, {{kRightBrake, 0.0}}},
        // 3014: nose-wheel steering button; pressed, it sets one flag and keeps the other.
        {3014, 1.0f, Steering(0.0, false, true), {{kHighGain, 1.0}}},
        {3014, P(5, 1.0f), Steering(0.0, false, false) + kResetMet,
         Changes{{kHighGain, 1.0}} + kResetClears},
        {3014, P(22, 1.0f), Steering(0.5, true, false), {{kLaunchBarSteering, 1.0}}},
        {3014, 1.0f, Steering(1.0, false, false), {{kLaunchBarSteering, 1.0}}},
        {3014, 1.0f, Steering(-0.25, true, true),  // neither 0 nor above it
         {{kHighGain, 0.0}, {kLaunchBarSteering, 0.0}}},
        {3014, 1.0f, Steering(kNaNd, true, true), {{kHighGain, 0.0}, {kLaunchBarSteering, 0.0}}},
        {3014, 0.0f, Steering(0.0, true, true), {{kHighGain, 0.0}, {kLaunchBarSteering, 0.0}}},
        {3014, P(5, 0.5f), Steering(0.5, true, true) + kResetMet,
         Changes{{kHighGain, 0.0}, {kLaunchBarSteering, 0.0}} + kResetClears},
        // 3015, 3048: launch-bar switch, panel 5 only.
        {3015, P(5, 1.0f), {}, {{kLaunchBarSwitch, 1.0}}},
        {3015, P(5, 0.0f), {}, {{kLaunchBarSwitch, 0.0}}},
        {3015, P(5, 0.5f), {}, {{kLaunchBarSwitch, 0.0}}},
        {3015, 1.0f, {}, {}},
        {3015, P(21, 1.0f), {}, {}},
        {3048, P(5, 1.0f), {}, {{kLaunchBarSwitch, 1.0}}},
        {3048, P(5, -1.0f), {}, {{kLaunchBarSwitch, 0.0}}},
        {3048, 1.0f, {}, {}},
        {3048, P(22, 1.0f), {}, {}},
        // 3016, 3049: gear handle = v.
        {3016, P(5, 1.0f), {}, {{kGearHandle, 1.0}}},
        {3016, P(5, 0.0f), {}, {{kGearHandle, 0.0}}},
        {3016, P(5, 0.5f), {}, {{kGearHandle, 0.5}}},
        {3016, 5.875f, {}, {{kGearHandle, 5.0}}},  // a plain value above 1 is decoded too
        {3016, 1.0f, {}, {}},
        {3016, kNaN, {}, {}},
        {3016, P(23, 1.0f), {}, {}},
        {3049, P(5, 1.0f), {}, {{kGearHandle, 1.0}}},
        {3049, P(5, 0.0f), {}, {{kGearHandle, 0.0}}},
        {3049, 0.0f, {}, {}},
        {3049, P(21, 1.0f), {}, {}},
        // 3017, 3050: flag-45 switch = v.
        {3017, P(5, 1.0f), {}, {{kFlag45Switch, 1.0}}},
        {3017, P(5, 0.0f), {}, {{kFlag45Switch, 0.0}}},
        {3017, P(5, -1.0f), {}, {{kFlag45Switch, -1.0}}},
        {3017, 1.0f, {}, {}},
        {3017, P(22, 1.0f), {}, {}},
        {3050, P(5, 1.0f), {}, {{kFlag45Switch, 1.0}}},
        {3050, P(5, 0.0f), {}, {{kFlag45Switch, 0.0}}},
        {3050, 1.0f, {}, {}},
        {3050, P(23, 0.0f), {}, {}},
        // 3018, 3051: emergency gear handle = v.
        {3018, P(5, 1.0f), {}, {{kEmergencyHandle, 1.0}}},
        {3018, P(5, 0.0f), {}, {{kEmergencyHandle, 0.0}}},
        {3018, P(5, 0.5f), {}, {{kEmergencyHandle, 0.5}}},
        {3018, 1.0f, {}, {}},
        {3018, P(21, 1.0f), {}, {}},
        {3051, P(5, 1.0f), {}, {{kEmergencyHandle, 1.0}}},
        {3051, P(5, 0.0f), {}, {{kEmergencyHandle, 0.0}}},
        {3051, 1.0f, {}, {}},
        {3051, P(22, 0.0f), {}, {}},
        // 3038: parking brake; the release position also zeroes both brake commands.
        {3038, P(5, 1.0f), {}, {{kParkingBrake, 1.0}}},
        {3038, P(5, 0.5f), {}, {{kParkingBrake, 1.0}}},
        {3038, P(5, 0.0f), {}, Changes{{kParkingBrake, 0.0}} + both_off},
        {3038, P(5, -1.0f), {}, {{kParkingBrake, 0.0}}},
        {3038, 1.0f, {}, {}},
        {3038, 0.0f, {}, {}},
        {3038, P(21, 0.0f), {}, {}},
        {3038, P(22, 1.0f), {}, {}},
    };
    RunRows(rows);
}

// Panels 21 (electrics), 22 (lights) and 23 (bleed): nothing but their device handler.
TEST(CommandTable, ElectricLightAndBleedPanels) {
    // Given before the reset so that a clear is visible in both runs. In the rows with a wrong or
    // absent panel the same set latches must survive, which shows that the command was ignored.
    const Changes latches_set = {
        {kNewAlertLatch, 1.0}, {kWarningLatch, 1.0}, {kCautionLatch, 1.0}};
    // One list serves every accepted position, because the master reset looks at the panel and not
    // at the position.
    const Changes latches_clear = {
        {kNewAlertLatch, 0.0}, {kWarningLatch, 0.0}, {kCautionLatch, 0.0}};
    // The comparisons differ from switch to switch, and the rows fix them. A battery is on at
    // exactly 1, so 0.5 turns it off; the bleed switch is on at anything above 0, so 0.5 turns it
    // on; the generator reacts to exactly 0.5 and exactly 0 and otherwise keeps its state. In the
    // brightness group just -1 is replaced by 0.5, while -0.5 and -2 are stored as they come. The
    // plain-value and foreign-panel rows change nothing.
    const std::vector<Row> rows = {
        // 3020, 3053: battery 1; 3021, 3054: battery 2.
        {3020, P(21, 1.0f), {}, {{kBattery1, 1.0}}},
        {3020, P(21, 0.0f), {}, {{kBattery1, 0.0}}},
        {3020, P(21, 0.5f), {}, {{kBattery1, 0.0}}},
        {3020, 21.375f, {}, {{kBattery1, 1.0}}},
        {3020, 1.0f, {}, {}},
        {3020, P(5, 1.0f), {}, {}},
        {3020, P(22, 1.0f), {}, {}},
        {3053, P(21, 1.0f), {}, {{kBattery1, 1.0}}},
        {3053, P(21, 0.0f), {}, {{kBattery1, 0.0}}},
        {3053, 1.0f, {}, {}},
        {3053, P(23, 1.0f), {}, {}},
        {3021, P(21, 1.0f), {}, {{kBattery2, 1.0}}},
        {3021, P(21, 0.0f), {}, {{kBattery2, 0.0}}},
        {3021, P(21, -1.0f), {}, {{kBattery2, 0.0}}},
        {3021, 1.0f, {}, {}},
        {3021, P(5, 1.0f), {}, {}},
        {3054, P(21, 1.0f), {}, {{kBattery2, 1.0}}},
        {3054, P(21, 0.0f), {}, {{kBattery2, 0.0}}},
        {3054, 1.0f, {}, {}},
        {3054, P(22, 1.0f), {}, {}},
        // 3022, 3055: generator on at 0.5, off at 0, any other position leaves it.
        {3022, P(21, 0.5f), {}, {{kGenerator, 1.0}}},
        {3022, P(21, 0.0f), {}, {{kGenerator, 0.0}}},
        {3022, P(21, 1.0f), {}, {}},
        {3022, P(21, -1.0f), {}, {}},
        {3022, 0.5f, {}, {}},
        {3022, P(23, 0.5f), {}, {}},
        {3055, P(21, 0.5f), {}, {{kGenerator, 1.0}}},
        {3055, P(21, 0.0f), {}, {{kGenerator, 0.0}}},
        {3055, P(21, 1.0f), {}, {}},
        {3055, 0.0f, {}, {}},
        {3055, P(5, 0.5f), {}, {}},
        // Exterior lights stored as they come: 3037 -> 0, 3032 -> 1, 3028 -> 5, 3033 -> 6.
        {3037, P(22, 1.0f), {}, {{kLight0, 1.0}}},
        {3037, P(22, 0.0f), {}, {{kLight0, 0.0}}},
        {3037, P(22, -1.0f), {}, {{kLight0, -1.0}}},
        {3037, 1.0f, {}, {}},
        {3037, P(21, 1.0f), {}, {}},
        {3032, P(22, 1.0f), {}, {{kLight1, 1.0}}},
        {3032, P(22, -1.0f), {}, {{kLight1, -1.0}}},
        {3032, P(22, 0.5f), {}, {{kLight1, 0.5}}},
        {3032, 1.0f, {}, {}},
        {3032, P(23, 1.0f), {}, {}},
        {3028, P(22, 1.0f), {}, {{kLight5, 1.0}}},
        {3028, P(22, -1.0f), {}, {{kLight5, -1.0}}},
        {3028, P(22, 0.5f), {}, {{kLight5, 0.5}}},
        {3028, -1.0f, {}, {}},
        {3028, P(5, 1.0f), {}, {}},
        {3033, P(22, 1.0f), {}, {{kLight6, 1.0}}},
        {3033, P(22, 0.0f), {}, {{kLight6, 0.0}}},
        {3033, P(22, -1.0f), {}, {{kLight6, -1.0}}},
        {3033, 1.0f, {}, {}},
        {3033, P(21, 1.0f), {}, {}},
        // Brightness, where the lowest position means half: 3030 -> 2, 3029 -> 3, 3031 -> 4.
        {3030, P(22, -1.0f), {}, {{kLight2, 0.5}}},
        {3030, P(22, 1.0f), {}, {{kLight2, 1.0}}},
        {3030, P(22, 0.0f), {}, {{kLight2, 0.0}}},
        {3030, P(22, -0.5f), {}, {{kLight2, -0.5}}},
        {3030, -1.0f, {}, {}},
        {3030, P(23, -1.0f), {}, {}},
        {3029, P(22, -1.0f), {}, {{kLight3, 0.5}}},
        {3029, P(22, 1.0f), {}, {{kLight3, 1.0}}},
        {3029, P(22, -2.0f), {}, {{kLight3, -2.0}}},
        {3029, -1.0f, {}, {}},
        {3029, P(21, -1.0f), {}, {}},
        {3031, P(22, -1.0f), {}, {{kLight4, 0.5}}},
        {3031, P(22, 1.0f), {}, {{kLight4, 1.0}}},
        {3031, P(22, 0.25f), {}, {{kLight4, 0.25}}},
        {3031, 1.0f, {}, {}},
        {3031, P(5, -1.0f), {}, {}},
        // Cockpit lighting: 3034 / 3056 -> 1, 3035 / 3057 -> 2, 3036 / 3058 -> 3.
        {3034, P(22, 1.0f), {}, {{kCockpitLight1, 1.0}}},
        {3034, P(22, -1.0f), {}, {{kCockpitLight1, -1.0}}},
        {3034, 1.0f, {}, {}},
        {3034, P(21, 1.0f), {}, {}},
        {3056, P(22, 0.5f), {}, {{kCockpitLight1, 0.5}}},
        {3056, P(22, 0.0f), {}, {{kCockpitLight1, 0.0}}},
        {3056, 0.5f, {}, {}},
        {3056, P(23, 0.5f), {}, {}},
        {3035, P(22, 1.0f), {}, {{kCockpitLight2, 1.0}}},
        {3035, P(22, 0.0f), {}, {{kCockpitLight2, 0.0}}},
        {3035, 1.0f, {}, {}},
        {3035, P(5, 1.0f), {}, {}},
        {3057, P(22, 0.5f), {}, {{kCockpitLight2, 0.5}}},
        {3057, P(22, -1.0f), {}, {{kCockpitLight2, -1.0}}},
        {3057, 0.5f, {}, {}},
        {3057, P(21, 0.5f), {}, {}},
        {3036, P(22, 1.0f), {}, {{kCockpitLight3, 1.0}}},
        {3036, P(22, 0.0f), {}, {{kCockpitLight3, 0.0}}},
        {3036, 1.0f, {}, {}},
        {3036, P(23, 1.0f), {}, {}},
        {3058, P(22, 0.5f), {}, {{kCockpitLight3, 0.5}}},
        {3058, P(22, 5.0f), {}, {{kCockpitLight3, 5.0}}},
        {3058, 0.5f, {}, {}},
        {3058, P(5, 0.5f), {}, {}},
        // 3040: the master reset clears the three latches, whatever the position.
        {3040, P(22, 1.0f), {}, latches_clear},
        {3040, P(22, 0.0f), latches_set, latches_clear},
        {3040, 1.0f, latches_set, {}},
        {3040, P(21, 1.0f), latches_set, {}},
        {3040, P(23, 1.0f), latches_set, {}},
        // 3043: bleed switch = (v > 0); 3044: bleed setting = v.
        {3043, P(23, 1.0f), {}, {{kBleedSwitch, 1.0}}},
        {3043, P(23, 0.5f), {}, {{kBleedSwitch, 1.0}}},
        {3043, P(23, 0.0f), {}, {{kBleedSwitch, 0.0}}},
        {3043, P(23, -1.0f), {}, {{kBleedSwitch, 0.0}}},
        {3043, 1.0f, {}, {}},
        {3043, P(22, 1.0f), {}, {}},
        {3044, P(23, 0.5f), {}, {{kBleedSetting, 0.5}}},
        {3044, P(23, 1.0f), {}, {{kBleedSetting, 1.0}}},
        {3044, P(23, -1.0f), {}, {{kBleedSetting, -1.0}}},
        {3044, 0.5f, {}, {}},
        {3044, P(5, 0.5f), {}, {}},
    };
    RunRows(rows);
}

// DC voltage A alone, or B alone, on.
const Changes kPowerA = {{kDcVoltageA, 28.0}, {kDcVoltageB, 0.0}};
// Each set powers one bus and zeroes the other, so a trim command that tested the wrong voltage
// would fail: roll trim must work with B alone and pitch trim with A alone.
const Changes kPowerB = {{kDcVoltageA, 0.0}, {kDcVoltageB, 28.0}};

// The command handlers: the same effect from a plain value and from any panel.
TEST(CommandTable, TrimsAndStick) {
    // Results are written as sums, such as 0.5 - 0.002, to repeat the double arithmetic of the
    // step; a rounded decimal could miss the exact comparison by a bit. The rows near a limit show
    // that the step comes first and the clamp second: a roll trim of -0.999 less 0.002 is -1.001
    // and becomes -1, and a pitch trim of 9 less 0.02 is 8.98 and becomes 8. The gate rows use
    // 20.0, which is refused, and 20.5, which is accepted. The axis commands do not clamp, so -1.5
    // is stored unchanged, while the keyboard steps do.
    const std::vector<Row> rows = {
        // 93, 94: roll trim by the channel's step, only while DC voltage B is above 20.
        {93, 1.0f, kPowerB + Changes{{kRollTrim, 0.5}}, {{kRollTrim, 0.5 - 0.002}}},
        {93, 0.0f, kPowerB + Changes{{kRollTrim, 0.5}}, {{kRollTrim, 0.5 - 0.002}}},
        {93, P(22, 1.0f), kPowerB + Changes{{kRollTrim, -0.999}}, {{kRollTrim, -1.0}}},
        {93, 1.0f, {{kDcVoltageB, 20.0}, {kRollTrim, 0.5}}, {}},
        {93, 1.0f, kPowerA + Changes{{kRollTrim, 0.5}}, {}},
        {94, 1.0f, kPowerB + Changes{{kRollTrim, 0.5}}, {{kRollTrim, 0.5 + 0.002}}},
        {94, P(5, 1.0f), {{kDcVoltageB, 20.5}, {kRollTrim, 0.999}}, {{kRollTrim, 1.0}}},
        {94, 1.0f, {{kDcVoltageB, 20.0}, {kRollTrim, 0.5}}, {}},
        {94, 1.0f, kPowerA + Changes{{kRollTrim, 0.5}}, {}},
        // 95, 96: pitch trim by the channel's step within [-3, 8], only while DC voltage
        // A is above 20.
        {95, 1.0f, kPowerA + Changes{{kPitchTrim, 1.0}}, {{kPitchTrim, 1.0 + 0.02}}},
        {95, P(21, 1.0f), kPowerA + Changes{{kPitchTrim, 7.99}}, {{kPitchTrim, 8.0}}},
        {95, 0.0f, {{kDcVoltageA, 20.5}, {kPitchTrim, 1.0}}, {{kPitchTrim, 1.0 + 0.02}}},
        {95, 1.0f, {{kDcVoltageA, 20.0}, {kPitchTrim, 1.0}}, {}},
        {95, 1.0f, kPowerB + Changes{{kPitchTrim, 1.0}}, {}},
        {96, 1.0f, kPowerA + Changes{{kPitchTrim, 1.0}}, {{kPitchTrim, 1.0 - 0.02}}},
        {96, P(23, 1.0f), kPowerA + Changes{{kPitchTrim, -2.99}}, {{kPitchTrim, -3.0}}},
        // from outside the range the step lands on the bound
        {96, 1.0f, kPowerA + Changes{{kPitchTrim, 9.0}}, {{kPitchTrim, 8.0}}},
        {96, 1.0f, {{kDcVoltageA, 20.0}, {kPitchTrim, 1.0}}, {}},
        {96, 1.0f, kPowerB + Changes{{kPitchTrim, 1.0}}, {}},
        // 2001 .. 2003: the stick and pedal axes store the raw value (yaw negated).
        {2001, 0.5f, {}, {{kPitchInput, 0.5}}},
        {2001, -1.0f, {}, {{kPitchInput, -1.0}}},
        {2001, 1.0f, {}, {{kPitchInput, 1.0}}},
        {2001, 0.3f, {}, {{kPitchInput, static_cast<double>(0.3f)}}},
        {2001, -1.5f, {}, {{kPitchInput, -1.5}}},
        {2001, 1.5f, {}, {{kPitchInput, 2.0}}},  // decoded: panel 1, 2.0
        {2001, P(22, -1.0f), {}, {{kPitchInput, -1.0}}},
        {2001, kNaN, {}, {{kPitchInput, kNaNd}}},
        {2002, 0.5f, {}, {{kRollInput, 0.5}}},
        {2002, -1.0f, {}, {{kRollInput, -1.0}}},
        {2002, 0.3f, {}, {{kRollInput, static_cast<double>(0.3f)}}},
        {2002, P(5, 0.0f), {}, {{kRollInput, 0.0}}},
        {2003, 0.25f, {}, {{kYawInput, -0.25}}},
        {2003, -1.0f, {}, {{kYawInput, 1.0}}},
        {2003, 0.3f, {}, {{kYawInput, -static_cast<double>(0.3f)}}},
        {2003, P(21, 1.0f), {}, {{kYawInput, -1.0}}},
        // Keyboard stick and pedals: steps within [-1, 1], and centring.
        {3059, 1.0f, {{kYawInput, 0.5}}, {{kYawInput, 0.5 + 0.01}}},
        {3059, 0.0f, {{kYawInput, 0.995}}, {{kYawInput, 1.0}}},
        {3059, P(22, 1.0f), {{kYawInput, -1.5}}, {{kYawInput, -1.0}}},
        {3060, 1.0f, {{kYawInput, 0.5}}, {{kYawInput, 0.5 - 0.01}}},
        {3060, P(5, 1.0f), {{kYawInput, -0.995}}, {{kYawInput, -1.0}}},
        {3061, 1.0f, {}, {{kYawInput, 0.0}}},
        {3061, P(23, 0.0f), {}, {{kYawInput, 0.0}}},
        {3062, 1.0f, {{kPitchInput, 0.5}}, {{kPitchInput, 0.5 - 0.005}}},
        {3062, P(21, 1.0f), {{kPitchInput, -0.998}}, {{kPitchInput, -1.0}}},
        {3064, 1.0f, {{kPitchInput, 0.5}}, {{kPitchInput, 0.5 + 0.005}}},
        {3064, 0.0f, {{kPitchInput, 0.998}}, {{kPitchInput, 1.0}}},
        {3066, 1.0f, {{kRollInput, 0.5}}, {{kRollInput, 0.5 - 0.01}}},
        {3066, P(22, 1.0f), {{kRollInput, -0.995}}, {{kRollInput, -1.0}}},
        {3068, 1.0f, {{kRollInput, 0.5}}, {{kRollInput, 0.5 + 0.01}}},
        {3068, P(5, 1.0f), {{kRollInput, 2.0}}, {{kRollInput, 1.0}}},
        {3067, 1.0f, {}, {{kRollInput, 0.0}}},
        {3067, P(23, 1.0f), {}, {{kRollInput, 0.0}}},
        {3069, 1.0f, {}, {{kRollInput, 0.0}}},
        {3069, P(21, 0.0f), {}, {{kRollInput, 0.0}}},
        // Switches of the controls.
        {3041, 1.0f, {}, {{kRudderTrimSwitch, 1.0}}},
        {3041, -1.0f, {}, {{kRudderTrimSwitch, -1.0}}},
        {3041, 0.0f, {}, {{kRudderTrimSwitch, 0.0}}},
        {3041, P(22, 0.5f), {}, {{kRudderTrimSwitch, 0.5}}},
        {3045, 1.0f, {}, {{kYawDamper, 1.0}}},
        {3045, 0.5f, {}, {{kYawDamper, 1.0}}},
        {3045, 0.0f, {}, {{kYawDamper, 0.0}}},
        {3045, -1.0f, {}, {{kYawDamper, 0.0}}},
        {3045, P(21, 0.0f), {}, {{kYawDamper, 0.0}}},
        {3012, 1.0f, {}, {{kSpeedBrakeSwitch, 1.0}}},
        {3012, 0.0f, {}, {{kSpeedBrakeSwitch, 0.0}}},
        {3012, -1.0f, {}, {{kSpeedBrakeSwitch, -1.0}}},
        {3012, 0.5f, {}, {{kSpeedBrakeSwitch, 0.5}}},
        {3012, P(23, -1.0f), {}, {{kSpeedBrakeSwitch, -1.0}}},
        {3013, 0.5f, {}, {{kFlapLever, 0.5}}},
        {3013, 1.0f, {}, {{kFlapLever, 1.0}}},
        {3013, 0.0f, {}, {{kFlapLever, 0.0}}},
        {3013, P(5, 0.5f), {}, {{kFlapLever, 0.5}}},
        {3047, 0.5f, {}, {{kFlapLever, 0.5}}},
        {3047, 0.0f, {}, {{kFlapLever, 0.0}}},
        {3047, P(21, 1.0f), {}, {{kFlapLever, 1.0}}},
        {3027, 0.0f, {}, {{kFlapMode, 0.0}}},
        {3027, 1.0f, {}, {{kFlapMode, 1.0}}},
        {3027, 0.5f, {}, {{kFlapMode, 0.5}}},
        {3027, P(22, 0.0f), {}, {{kFlapMode, 0.0}}},
    };
    RunRows(rows);
}

// The trim steps are the channels' own fields, not constants of the dispatcher.
TEST(CommandTable, TrimStepsComeFromTheChannels) {
    // With a step of 0.125 a roll trim of 0.5 moves to 0.375 or 0.625, both exact in binary. A
    // dispatcher with its own constant would give 0.498 or 0.502 instead. The voltages are still
    // needed, since the gates are the same.
    const std::vector<Row> rows = {
        {93, 1.0f, kPowerB + Changes{{kRollTrim, 0.5}}, {{kRollTrim, 0.375}}},
        {94, 1.0f, kPowerB + Changes{{kRollTrim, 0.5}}, {{kRollTrim, 0.625}}},
        {95, 1.0f, kPowerA + Changes{{kPitchTrim, 1.0}}, {{kPitchTrim, 1.125}}},
        {96, 1.0f, kPowerA + Changes{{kPitchTrim, 1.0}}, {{kPitchTrim, 0.875}}},
    };
    // The trim steps are not watched fields, so a row's preconditions cannot reach them. The
    // lambda must not capture anything, because RunRows takes a plain function pointer.
    RunRows(rows, [](Aircraft& a) {
        a.controls.roll.trim_step = 0.125;
        a.controls.pitch.trim_step = 0.125;
    });
}

// Used as a row's host setup. It runs after that row's host reset and before the dispatch, when
// the throttle axis asks whether this is the master.
void NotMaster() { standin::SetFmMaster(false); }

TEST(CommandTable, EngineCommands) {
    // The floor has to be given in every throttle row, because the sentinels set the flag to false
    // in one run and to true in the other, and the two runs would then expect different throttles.
    const Changes idle_floor = {{kApproachIdle, 1.0}};
    const Changes no_floor = {{kApproachIdle, 0.0}};
    // A timer of 10 differs from the 45 that a start writes, so the restart of the timer shows.
    // The rows that do not start it expect it to stay.
    const Changes ready = {{kStarterReady, 1.0}, {kStarterTimer, 10.0}};
    const Changes not_ready = {{kStarterReady, 0.0}};
    // The effect of the start position with a ready starter. The ready flag and the starter's
    // speed are not in the list, so both must keep their values.
    const Changes starting = {{kStarterTarget, 100.0}, {kStarterTimer, 45.0}, {kEngineSwitch, 1.0}};
    // Switching off clears the target and the ready flag but leaves the timer and the speed alone;
    // the speed is not forced to 0 by the command.
    const Changes off = {{kStarterTarget, 0.0}, {kStarterReady, 0.0}, {kEngineSwitch, 0.0}};
    // The button needs the switch at exactly 0.5: the rows with 0 and with 1 expect no effect even
    // though the bus is powered.
    const Changes button_live = {{kEngineSwitch, 0.5}, {kBusPowered, 1.0}};
    // These two pairs serve as both precondition and result, so the toggle is checked in both
    // directions. The lever and the cutoff flag always change together: lever 0 goes with the fuel
    // cut off, lever 0.2 with the fuel open.
    const Changes at_off = {{kThrottleLever, 0.0}, {kFuelCutoff, 1.0}};
    const Changes at_idle = {{kThrottleLever, static_cast<double>(0.2f)}, {kFuelCutoff, 0.0}};
    // The throttle is (1 - v) * 50, then clamped between the floor and 100: an axis of 0.5 gives
    // 25, which the approach-idle flag raises to 37.7, and -2 gives 150, cut to 100. The step
    // commands add or take 1 and clamp in the same way, so 38 less 1 is 37 and becomes 37.7, and 0
    // plus 1 jumps straight to 37.7. The lever rows use equality with single-precision 0.2, so a
    // lever elsewhere, even one float higher, does not toggle.
    const std::vector<Row> rows = {
        // 2004: throttle axis, only on the flight-model master.
        {2004, -1.0f, no_floor, {{kThrottle, 100.0}}},
        {2004, 1.0f, no_floor, {{kThrottle, 0.0}}},
        {2004, 0.0f, no_floor, {{kThrottle, 50.0}}},
        {2004, 0.3f, no_floor, {{kThrottle, (1.0 - static_cast<double>(0.3f)) * 0.5 * 100.0}}},
        {2004, -2.0f, no_floor, {{kThrottle, 100.0}}},
        {2004, 1.5f, no_floor, {{kThrottle, 0.0}}},  // decoded to 2.0: -50 raised to the floor
        {2004, 1.0f, idle_floor, {{kThrottle, 37.7}}},
        {2004, 0.5f, idle_floor, {{kThrottle, 37.7}}},
        {2004, -1.0f, idle_floor, {{kThrottle, 100.0}}},
        {2004, 0.0f, idle_floor, {{kThrottle, 50.0}}},
        {2004, P(22, -1.0f), no_floor, {{kThrottle, 100.0}}},
        {2004, -1.0f, no_floor, {}, 0, NotMaster},
        // 3070, 3071: throttle steps, with the same floor and no master test.
        {3070, 1.0f, no_floor + Changes{{kThrottle, 50.0}}, {{kThrottle, 51.0}}},
        {3070, 0.0f, no_floor + Changes{{kThrottle, 99.5}}, {{kThrottle, 100.0}}},
        {3070, 1.0f, idle_floor + Changes{{kThrottle, 0.0}}, {{kThrottle, 37.7}}},
        {3070, P(21, 1.0f), idle_floor + Changes{{kThrottle, 40.0}}, {{kThrottle, 41.0}}},
        {3070, 1.0f, no_floor + Changes{{kThrottle, 50.0}}, {{kThrottle, 51.0}}, 0, NotMaster},
        {3071, 1.0f, no_floor + Changes{{kThrottle, 50.0}}, {{kThrottle, 49.0}}},
        {3071, 1.0f, no_floor + Changes{{kThrottle, 0.5}}, {{kThrottle, 0.0}}},
        {3071, P(5, 1.0f), idle_floor + Changes{{kThrottle, 38.0}}, {{kThrottle, 37.7}}},
        {3071, 1.0f, idle_floor + Changes{{kThrottle, 150.0}}, {{kThrottle, 100.0}}},
        {3071, 1.0f, no_floor + Changes{{kThrottle, 50.0}}, {{kThrottle, 49.0}}, 0, NotMaster},
        // 3019, 3052: engine switch; the start position arms the starter only when ready.
        {3019, 1.0f, ready, starting},
        {3019, 1.0f, not_ready, {{kEngineSwitch, 1.0}}},
        {3019, 0.0f, {}, off},
        {3019, 0.5f, {}, {{kEngineSwitch, 0.5}}},
        {3019, -1.0f, {}, {{kEngineSwitch, -1.0}}},
        {3019, P(21, 1.0f), ready, starting},
        {3019, P(5, 0.5f), {}, {{kEngineSwitch, 0.5}}},
        {3052, 1.0f, {{kStarterReady, 1.0}, {kStarterTimer, 0.0}}, starting},
        {3052, 1.0f, not_ready, {{kEngineSwitch, 1.0}}},
        {3052, P(22, 0.0f), {}, off},
        {3052, 0.5f, {}, {{kEngineSwitch, 0.5}}},
        // 3023: starter button, with the switch on and the bus powered.
        {3023, 1.0f, button_live, {{kStarterTarget, 87.0}}},
        {3023, 0.0f, button_live, {{kStarterTarget, 87.0}}},
        {3023, P(23, 1.0f), button_live, {{kStarterTarget, 87.0}}},
        {3023, 1.0f, {{kEngineSwitch, 0.5}, {kBusPowered, 0.0}}, {}},
        {3023, 1.0f, {{kEngineSwitch, 1.0}, {kBusPowered, 1.0}}, {}},
        {3023, 1.0f, {{kEngineSwitch, 0.0}, {kBusPowered, 1.0}}, {}},
        // 3024: cutoff toggle between OFF (0) and IDLE (0.2 in single precision) only.
        {3024, 1.0f, at_off, at_idle},
        {3024, 1.0f, at_idle, at_off},
        {3024, 0.0f, at_idle, at_off},
        {3024, P(21, 1.0f), at_off, at_idle},
        {3024, 1.0f, {{kThrottleLever, 0.6}}, {}},
        // the next float above IDLE is not IDLE
        {3024, 1.0f, {{kThrottleLever, static_cast<double>(std::nextafter(0.2f, 1.0f))}}, {}},
    };
    RunRows(rows);
}

TEST(CommandTable, HydraulicReset) {
    // The reset makes two independent tests. An engine speed above 45 clears the low-speed latch;
    // a pump pressure above 1800 together with a deploy request clears the request and the hold
    // latch. Each row starts from kResetMet and overrides one or two conditions, so the half that
    // still holds must act on its own. With a speed of 45 and a pressure of 1800 neither half
    // acts, and command 74 then changes just the brakes.
    const std::vector<Row> rows = {
        {3025, 1.0f, kResetMet, kResetClears},
        {3025, 0.0f, kResetMet, kResetClears},
        {3025, P(23, 1.0f), kResetMet, kResetClears},
        // Each test on its own, strictly above its threshold.
        {3025, 1.0f, kResetMet + Changes{{kEngineSpeed, 45.0}},
         {{kDeployRequest, 0.0}, {kHoldLatch, 0.0}}},
        {3025, 1.0f, kResetMet + Changes{{kEngineSpeed, 45.5}}, kResetClears},
        {3025, 1.0f, kResetMet + Changes{{kEngineSpeed, 10.0}},
         {{kDeployRequest, 0.0}, {kHoldLatch, 0.0}}},
        {3025, 1.0f, kResetMet + Changes{{kPumpPressure, 1800.0}}, {{kLowSpeedLatch, 0.0}}},
        {3025, 1.0f, kResetMet + Changes{{kPumpPressure, 1800.5}}, kResetClears},
        // Without the deploy request the hold latch stays, whatever the pump.
        {3025, 1.0f, kResetMet + Changes{{kDeployRequest, 0.0}}, {{kLowSpeedLatch, 0.0}}},
        {3025, 1.0f, kResetMet + Changes{{kHoldLatch, 0.0}},
         {{kLowSpeedLatch, 0.0}, {kDeployRequest, 0.0}}},
        // The same reset after the six gear-panel commands.
        {74, 1.0f, kResetMet + Changes{{kEngineSpeed, 45.0}, {kPumpPressure, 1800.0}},
         {{kLeftBrake, 1.0}, {kRightBrake, 1.0}}},
        {2101, 1.0f, kResetMet + Changes{{kPumpPressure, 0.0}},
         {{kLeftBrake, 0.0}, {kRightBrake, 0.0}, {kLowSpeedLatch, 0.0}}},
        // Only those six: another gear-panel command leaves the latches.
        {3016, P(5, 1.0f), kResetMet, {{kGearHandle, 1.0}}},
        {3038, P(5, 0.0f), kResetMet,
         {{kParkingBrake, 0.0}, {kLeftBrake, 0.0}, {kRightBrake, 0.0}}},
    };
    RunRows(rows);
}

TEST(CommandTable, SwitchesAndArming) {
    // Used both as the expected result of 3072 and as the precondition of the two action commands.
    // The sentinels would arm one run and not the other, so those commands need it given.
    const Changes armed = {{kArming, 1.0}};
    const Changes unarmed = {{kArming, 0.0}};
    // The positioner switch needs exactly 1, so 0.5 turns it off, while the canopy switch and the
    // arming flag take anything above 0. NaN fails both comparisons and reads as off. The action
    // rows list no field changes, so the arming flag must survive the action: one arming serves
    // any number of them. When unarmed, the command neither dispatches nor alters a field.
    const std::vector<Row> rows = {
        // 3011, 3046: positioner switch = (v == 1).
        {3011, 1.0f, {}, {{kPositionerSwitch, 1.0}}},
        {3011, 0.0f, {}, {{kPositionerSwitch, 0.0}}},
        {3011, 0.5f, {}, {{kPositionerSwitch, 0.0}}},
        {3011, P(21, 1.0f), {}, {{kPositionerSwitch, 1.0}}},
        {3011, P(5, 0.0f), {}, {{kPositionerSwitch, 0.0}}},
        {3011, kNaN, {}, {{kPositionerSwitch, 0.0}}},
        {3046, 1.0f, {}, {{kPositionerSwitch, 1.0}}},
        {3046, -1.0f, {}, {{kPositionerSwitch, 0.0}}},
        {3046, P(22, 1.0f), {}, {{kPositionerSwitch, 1.0}}},
        // 3042: canopy switch = (v > 0).
        {3042, 1.0f, {}, {{kCanopySwitch, 1.0}}},
        {3042, 0.5f, {}, {{kCanopySwitch, 1.0}}},
        {3042, 0.0f, {}, {{kCanopySwitch, 0.0}}},
        {3042, -1.0f, {}, {{kCanopySwitch, 0.0}}},
        {3042, P(23, 0.0f), {}, {{kCanopySwitch, 0.0}}},
        // 3072: arming flag = (v > 0).
        {3072, 1.0f, {}, armed},
        {3072, 0.0f, {}, unarmed},
        {3072, -1.0f, {}, unarmed},
        {3072, 1.5f, {}, armed},  // panel 1, 2.0
        {3072, P(21, 0.0f), {}, unarmed},
        {3072, kNaN, {}, unarmed},
        // 3073: one action 83 while armed; 3074: three.
        {3073, 1.0f, armed, {}, 1},
        {3073, 0.0f, armed, {}, 1},
        {3073, P(22, 1.0f), armed, {}, 1},
        {3073, 1.0f, unarmed, {}, 0},
        {3074, 1.0f, armed, {}, 3},
        {3074, P(5, 1.0f), armed, {}, 3},
        {3074, 1.0f, unarmed, {}, 0},
    };
    RunRows(rows);
}

// Numbers in no table do nothing, on any panel or none.
TEST(CommandTable, UnknownNumbersAreIgnored) {
    // Gaps inside the handled ranges, such as 3026 and 3063, and numbers just outside them, such
    // as 73, 2005 and 3075, where a wrong bound in a lookup would show. 0, -1 and 13019 lie far
    // from the tables. A number that gets a handler later has to leave this list.
    const int unknown[] = {3026, 3039, 3063, 3065, 76, 84, 92, 97, 0, -1, 73, 2000, 2005,
                           2100, 2102, 2111, 2114, 3010, 3075, 13019};
    // Plain values, the decoded 1.5 and clicks of the four panels in use, so a number is tried on
    // the path of each panel as well as on the path without one.
    const float values[] = {1.0f, 0.0f, -1.0f, 1.5f, P(5, 1.0f), P(21, 1.0f), P(21, 0.5f),
                            P(22, -1.0f), P(23, 1.0f)};
    // The product of both lists: 20 numbers times 9 values are 180 rows, or 360 dispatches with
    // the two sentinel sets. The empty lists mean that no watched field may change, and the
    // default action count that nothing is sent to the host.
    std::vector<Row> rows;
    for (int command : unknown)
        for (float value : values) rows.push_back({command, value, {}, {}});
    RunRows(rows);
}

}  // namespace
