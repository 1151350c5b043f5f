/*
 * Routes each pilot command through two tables, the first matched by panel and command number, the
 * second by number alone. The value is decoded once and both stages get the same Command, so one
 * command can run a handler in each. A brake command from the gear panel even runs the same gear
 * handler twice, which is harmless because it stores the same values again. Indices built at
 * compile time lead from the number to the row, and numbers without a row are ignored.
 */
#include "frame/command_dispatch.h"

#include <math.h>  // modff: libstdc++ does not declare std::modff

#include <array>
#include <cstddef>
#include <cstdint>

#include "host_link/host_contract.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "numeric/clamp.h"

namespace kestrum {

namespace {

// Commands act on the working value v, compared exactly; a double target gets v widened.
struct Command {
    Aircraft& a;
    Global_Params& g;
    int number;
    // Exact comparison works because switch positions are multiples of one eighth in the encoded
    // value, which a float holds exactly for small panel numbers.
    float v;

    double value() const { return static_cast<double>(v); }
};

using Handler = void (*)(const Command&);

// The index finds a row by command alone; RunDevice then compares the panel, and a mismatch runs
// nothing.
struct DeviceRow {
    int panel;
    int command;
    Handler handler;
};

struct CommandRow {
    int command;
    Handler handler;
};

constexpr int kGearPanel = panel::kGear;
constexpr float kPanelLimit = 2147483648.0f;  // 2^31: integral parts from here fit no int

constexpr double kTrimVoltage = 20.0;         // V; the trim motors need more
constexpr double kHydraulicResetSpeed = 45.0;  // percent engine speed
constexpr double kHydraulicResetPump = 1800.0;
constexpr unsigned kArmingDevice = 0;
constexpr unsigned kArmingAction = 83;
constexpr int kArmingRepeats = 3;  // cmd::kArmingActionRepeated

// The limit applies after the step, so 0.995 plus 0.01 stops at 1.0.
void StepWithin(double& x, double step, double lo, double hi) { x = Clamp(x + step, lo, hi); }

// A toe-brake axis runs from 1 (released) to -1 (fully pressed).
double ToeBrake(const Command& c) { return Clamp((1.0 - c.value()) * 0.5, 0.0, 1.0); }

void SetBrakes(LandingGear& gear, double left, double right) {
    gear.left.brake_command = left;
    gear.right.brake_command = right;
}

// While approach idle is selected, throttle commands cannot go below its setting.
double ThrottleFloor(const Aircraft& a) {
    return a.engine.quadrant.approach_idle ? kApproachIdleThrottle : 0.0;
}

// The axis and the up and down keys all store through here, so they share the same limits. The
// floor is read at each command: selecting approach idle does not raise the stored throttle here
// until another throttle command arrives.
void SetThrottle(Aircraft& a, double throttle) {
    a.engine.core.throttle = Clamp(throttle, ThrottleFloor(a), 100.0);
}

// Does nothing when the host supplies no such function. The arming flag is not tested here, so
// callers test it first.
void DispatchArmingAction(const Dispatcher& d) {
    if (d.host.dispatch_action_to_device)
        d.host.dispatch_action_to_device(kArmingDevice, kArmingAction, 1.0);
}

// The two resets are independent. At 60 percent engine speed with the pump at 1500, only the
// low-speed latch clears. The turbine hold latch is cleared together with a pending deploy
// request, not without one. Both limits must be exceeded, not just reached.
void HydraulicReset(Aircraft& a, const Global_Params& g) {
    Hydraulics& hyd = a.hydraulics;
    if (g.engine_speed > kHydraulicResetSpeed) hyd.low_engine_speed_latch = 0;
    if (hyd.deploy_request && hyd.pump_pressure > kHydraulicResetPump)
        hyd.deploy_request = hyd.turbine_hold_latch = 0;
}

// Handlers that two command numbers share.
void LaunchBarSwitch(const Command& c) { c.a.gear.launch_bar_switch = c.v == 1.0f; }
void GearHandle(const Command& c) { c.a.gear.gear_handle = c.value(); }
void Flag45Switch(const Command& c) { c.a.gear.flag45_switch = c.v; }
void EmergencyGearHandle(const Command& c) { c.a.gear.emergency_handle = c.value(); }
// Only exactly 1 switches the battery on; every other position switches it off.
void Battery1Switch(const Command& c) { c.a.electrical.battery1_switch = c.v == 1.0f; }
void Battery2Switch(const Command& c) { c.a.electrical.battery2_switch = c.v == 1.0f; }
// Only 0.5 and 0 act. Any other position, 1 included, leaves the switch as it was.
void GeneratorSwitch(const Command& c) {
    if (c.v == 0.5f) c.a.electrical.generator_switch = 1;
    else if (c.v == 0.0f) c.a.electrical.generator_switch = 0;
}
// The slot is a template argument, so each instance is an ordinary function that fits the Handler
// pointer.
template <int Slot>
void ExteriorLight(const Command& c) { c.a.lights.settings[Slot] = c.v; }
// Position -1 of these switches is half brightness.
template <int Slot>
void ExteriorLightDimmed(const Command& c) {
    c.a.lights.settings[Slot] = c.v == -1.0f ? 0.5f : c.v;
}
template <int Slot>
void CockpitLighting(const Command& c) { c.a.lights.cockpit_lighting[Slot] = c.v; }
void PositionerSwitch(const Command& c) { c.a.positioner.positioner_switch = c.v == 1.0f; }
void FlapLever(const Command& c) { c.a.controls.flaps.lever = c.v; }
void RollInputZero(const Command& c) { c.a.controls.roll.input = 0.0; }

// Position 1 sends a ready starter on to full speed and sets its timer; without readiness only the
// switch position is stored. Position 0 also stops the starter and drops its readiness, so the
// next start needs readiness again. Other positions are just stored, among them the 0.5 that the
// starter button requires.
void EngineSwitch(const Command& c) {
    Starter& starter = c.a.engine.starter;
    double& engine_switch = c.a.engine.core.engine_switch;
    if (c.v == 1.0f) {
        if (starter.ready) {
            starter.target = kStarterFullSpeed;
            starter.timer_s = kStarterTimerS;
        }
        engine_switch = c.value();
    } else if (c.v == 0.0f) {
        starter.target = 0.0;
        starter.ready = false;
        engine_switch = 0.0;
    } else {
        engine_switch = c.value();
    }
}

// Declared ahead because the definition needs the device index, which can only be built once the
// device rows below exist.
void GearPanel(const Command& c);

// Brake and steering commands also give the hydraulics the same chance to reset as the separate
// reset command.
void GearPanelThenHydraulicReset(const Command& c) {
    GearPanel(c);
    HydraulicReset(c.a, c.g);
}

// Stage 1: the device handlers, by panel and command number.
constexpr DeviceRow kDeviceRows[] = {
    // Gear and brakes panel.
    {panel::kGear, cmd::kBrakesOn, [](const Command& c) { SetBrakes(c.a.gear, 1.0, 1.0); }},
    {panel::kGear, cmd::kBrakesOff, [](const Command& c) { SetBrakes(c.a.gear, 0.0, 0.0); }},
    {panel::kGear, cmd::kToeBrakes, [](const Command& c) {
         // An axis at its centre, v = 0, gives (1 - 0) * 0.5, so half braking on both legs.
         SetBrakes(c.a.gear, ToeBrake(c), ToeBrake(c));
     }},
    {panel::kGear, cmd::kLeftToeBrake, [](const Command& c) {
         c.a.gear.left.brake_command = ToeBrake(c);
     }},
    {panel::kGear, cmd::kRightToeBrake, [](const Command& c) {
         c.a.gear.right.brake_command = ToeBrake(c);
     }},
    {panel::kGear, cmd::kSteeringButton, [](const Command& c) {
         // Nose-wheel steering button: high gain with the launch bar up, launch-bar mode
         // with it down; releasing the button ends both.
         LandingGear& gear = c.a.gear;
         // Up means exactly 0: any travel above that, even 0.01, selects launch-bar mode. A press
         // sets one flag and leaves the other alone, so both are cleared together on release.
         const double launch_bar = gear.launch_bar.current;
         if (c.v == 1.0f) {
             if (launch_bar == 0.0) gear.steering_high_gain = true;
             else if (launch_bar > 0.0) gear.steering_launch_bar = true;
             else gear.steering_high_gain = gear.steering_launch_bar = false;  // below 0 or NaN
         } else {
             gear.steering_high_gain = gear.steering_launch_bar = false;
         }
     }},
    {panel::kGear, cmd::kLaunchBarSwitch, LaunchBarSwitch},
    {panel::kGear, cmd::kLaunchBarSwitch2, LaunchBarSwitch},
    {panel::kGear, cmd::kGearHandle, GearHandle},
    {panel::kGear, cmd::kGearHandle2, GearHandle},
    {panel::kGear, cmd::kFlag45Switch, Flag45Switch},
    {panel::kGear, cmd::kFlag45Switch2, Flag45Switch},
    {panel::kGear, cmd::kEmergencyGearHandle, EmergencyGearHandle},
    {panel::kGear, cmd::kEmergencyGearHandle2, EmergencyGearHandle},
    {panel::kGear, cmd::kParkingBrake, [](const Command& c) {
         // Setting the parking brake stores the flag alone. Moving the switch to exactly 0 also
         // drops both brake commands, including any toe-brake input still held.
         c.a.gear.parking_brake = c.v > 0.0f;
         if (c.v == 0.0f) SetBrakes(c.a.gear, 0.0, 0.0);
     }},
    // Electrical panel.
    {panel::kElectrical, cmd::kBattery1Switch, Battery1Switch},
    {panel::kElectrical, cmd::kBattery1Switch2, Battery1Switch},
    {panel::kElectrical, cmd::kBattery2Switch, Battery2Switch},
    {panel::kElectrical, cmd::kBattery2Switch2, Battery2Switch},
    {panel::kElectrical, cmd::kGeneratorSwitch, GeneratorSwitch},
    {panel::kElectrical, cmd::kGeneratorSwitch2, GeneratorSwitch},
    // Lighting panel.
    {panel::kLighting, cmd::kExteriorLight5, ExteriorLight<5>},
    {panel::kLighting, cmd::kExteriorLight1, ExteriorLight<1>},
    {panel::kLighting, cmd::kExteriorLight6, ExteriorLight<6>},
    {panel::kLighting, cmd::kExteriorLight0, ExteriorLight<0>},
    {panel::kLighting, cmd::kExteriorLight3Dimmed, ExteriorLightDimmed<3>},
    {panel::kLighting, cmd::kExteriorLight2Dimmed, ExteriorLightDimmed<2>},
    {panel::kLighting, cmd::kExteriorLight4Dimmed, ExteriorLightDimmed<4>},
    {panel::kLighting, cmd::kCockpitLighting1, CockpitLighting<0>},
    {panel::kLighting, cmd::kCockpitLighting1b, CockpitLighting<0>},
    {panel::kLighting, cmd::kCockpitLighting2, CockpitLighting<1>},
    {panel::kLighting, cmd::kCockpitLighting2b, CockpitLighting<1>},
    {panel::kLighting, cmd::kCockpitLighting3, CockpitLighting<2>},
    {panel::kLighting, cmd::kCockpitLighting3b, CockpitLighting<2>},
    {panel::kLighting, cmd::kClearLatches, [](const Command& c) { c.a.warnings.ClearLatches(); }},
    // Environment panel.
    {panel::kEnvironment, cmd::kBleedSwitch, [](const Command& c) {
         c.a.bleed.bleed_switch = c.v > 0.0f;
     }},
    {panel::kEnvironment, cmd::kBleedSetting, [](const Command& c) { c.a.bleed.setting = c.v; }},
};

// Stage 2: the command handlers, by command number whatever the panel.
constexpr CommandRow kCommandRows[] = {
    {cmd::kBrakesOn, GearPanelThenHydraulicReset},
    {cmd::kBrakesOff, GearPanelThenHydraulicReset},
    {cmd::kToeBrakes, GearPanelThenHydraulicReset},
    {cmd::kLeftToeBrake, GearPanelThenHydraulicReset},
    {cmd::kRightToeBrake, GearPanelThenHydraulicReset},
    {cmd::kSteeringButton, GearPanelThenHydraulicReset},
    {cmd::kRollTrimDecrease, [](const Command& c) {
         RollChannel& roll = c.a.controls.roll;
         // Roll trim depends on voltage B and pitch trim on voltage A, so one can work while the
         // other is dead. Exactly 20 V is not enough.
         if (c.g.dc_voltage_b > kTrimVoltage) StepWithin(roll.trim, -roll.trim_step, -1.0, 1.0);
     }},
    {cmd::kRollTrimIncrease, [](const Command& c) {
         RollChannel& roll = c.a.controls.roll;
         if (c.g.dc_voltage_b > kTrimVoltage) StepWithin(roll.trim, roll.trim_step, -1.0, 1.0);
     }},
    {cmd::kPitchTrimIncrease, [](const Command& c) {
         PitchChannel& pitch = c.a.controls.pitch;
         // The pitch range is lopsided, from -3 to 8 degrees, unlike the symmetrical roll trim.
         if (c.g.dc_voltage_a > kTrimVoltage)
             StepWithin(pitch.trim_deg, pitch.trim_step, -3.0, 8.0);
     }},
    {cmd::kPitchTrimDecrease, [](const Command& c) {
         PitchChannel& pitch = c.a.controls.pitch;
         if (c.g.dc_voltage_a > kTrimVoltage)
             StepWithin(pitch.trim_deg, -pitch.trim_step, -3.0, 8.0);
     }},
    {cmd::kPitchAxis, [](const Command& c) { c.a.controls.pitch.input = c.value(); }},
    {cmd::kRollAxis, [](const Command& c) { c.a.controls.roll.input = c.value(); }},
    {cmd::kYawAxis, [](const Command& c) { c.g.yaw_input = -c.value(); }},
    {cmd::kThrottleAxis, [](const Command& c) {
         // The throttle axis belongs to the flight-model master; the other instances take
         // the master's throttle at the start of their step.
         const HostServices& host = c.a.dispatcher.host;
         // A missing host function counts as not being master, and the axis is ignored. For the
         // master, axis 1 gives 0 percent, 0 gives 50 and -1 gives 100, before the approach-idle
         // floor is applied.
         if (host.is_fm_master && host.is_fm_master())
             SetThrottle(c.a, (1.0 - c.value()) * 0.5 * 100.0);
     }},
    {cmd::kPositionerSwitch, PositionerSwitch},
    {cmd::kPositionerSwitch2, PositionerSwitch},
    {cmd::kSpeedBrakeSwitch, [](const Command& c) {
         c.a.controls.speed_brake.switch_position = c.value();
     }},
    {cmd::kFlapLever, FlapLever},
    {cmd::kFlapLever2, FlapLever},
    {cmd::kEngineSwitch, EngineSwitch},
    {cmd::kEngineSwitch2, EngineSwitch},
    {cmd::kStarterButton, [](const Command& c) {
         Engine& engine = c.a.engine;
         // The button only sets the target to the ready speed, and only with the switch at 0.5 and
         // the bus powered. Going on to full speed is left to EngineSwitch. The electrical pointer
         // must be set by then.
         if (engine.core.engine_switch == 0.5 && engine.starter.electrical->bus_powered)
             engine.starter.target = kStarterReadySpeed;
     }},
    {cmd::kFuelCutoff, [](const Command& c) {
         // Cutoff toggle between the OFF and IDLE detents; a lever above IDLE stays put.
         EngineCore& core = c.a.engine.core;
         // The two tests must stay one if/else chain. As separate tests, the first would move the
         // lever to IDLE and the second would at once move it back to OFF.
         if (core.throttle_lever == 0.0f) {
             core.throttle_lever = kIdleLever;
             core.fuel_cutoff = false;
         } else if (core.throttle_lever == kIdleLever) {
             core.throttle_lever = 0.0f;
             core.fuel_cutoff = true;
         }
     }},
    {cmd::kHydraulicReset, [](const Command& c) { HydraulicReset(c.a, c.g); }},
    {cmd::kFlapMode, [](const Command& c) { c.a.controls.flaps.mode = c.v; }},
    {cmd::kRudderTrimSwitch, [](const Command& c) { c.a.controls.yaw.rudder_trim_switch = c.v; }},
    {cmd::kCanopySwitch, [](const Command& c) { c.a.damage_canopy.canopy_switch = c.v > 0.0f; }},
    {cmd::kYawDamperSwitch, [](const Command& c) {
         c.a.controls.yaw.yaw_damper_switch = c.v > 0.0f;
     }},
    {cmd::kYawInputIncrease, [](const Command& c) { StepWithin(c.g.yaw_input, 0.01, -1.0, 1.0); }},
    {cmd::kYawInputDecrease, [](const Command& c) { StepWithin(c.g.yaw_input, -0.01, -1.0, 1.0); }},
    {cmd::kYawInputCentre, [](const Command& c) { c.g.yaw_input = 0.0; }},
    {cmd::kPitchInputDecrease, [](const Command& c) {
         // Pitch keys move half as far as roll keys: about 200 steps from centre to full
         // deflection, against 100 for roll.
         StepWithin(c.a.controls.pitch.input, -0.005, -1.0, 1.0);
     }},
    {cmd::kPitchInputIncrease, [](const Command& c) {
         StepWithin(c.a.controls.pitch.input, 0.005, -1.0, 1.0);
     }},
    {cmd::kRollInputDecrease, [](const Command& c) {
         StepWithin(c.a.controls.roll.input, -0.01, -1.0, 1.0);
     }},
    {cmd::kRollInputCentre, RollInputZero},
    {cmd::kRollInputCentre2, RollInputZero},
    {cmd::kRollInputIncrease, [](const Command& c) {
         StepWithin(c.a.controls.roll.input, 0.01, -1.0, 1.0);
     }},
    {cmd::kThrottleUp, [](const Command& c) { SetThrottle(c.a, c.a.engine.core.throttle + 1.0); }},
    {cmd::kThrottleDown, [](const Command& c) {
         SetThrottle(c.a, c.a.engine.core.throttle - 1.0);
     }},
    {cmd::kArmingSwitch, [](const Command& c) { c.a.dispatcher.arming = c.v > 0.0f; }},
    {cmd::kArmingAction, [](const Command& c) {
         if (c.a.dispatcher.arming) DispatchArmingAction(c.a.dispatcher);
     }},
    {cmd::kArmingActionRepeated, [](const Command& c) {
         // The host may answer an action with a command that clears the flag, so it is
         // tested again before every repetition.
         for (int i = 0; i < kArmingRepeats && c.a.dispatcher.arming; ++i)
             DispatchArmingAction(c.a.dispatcher);
     }},
};

// Compile-time indices from a command number to its row (row + 1; 0 for none), so that a
// command costs one look instead of a scan of the tables. Each command has at most one
// device row, so the panel is the only thing left to compare; among command rows the
// first with the number is taken, as a scan from the top takes it.
constexpr int kMaxCommandNumber = 3074;
using RowIndex = std::array<std::uint8_t, kMaxCommandNumber + 1>;

// Guards the writes in IndexByCommand. A number outside 0 to 3074 would fall outside the array,
// and row + 1 must fit in eight bits, so a table may have at most 254 rows.
template <typename Row, std::size_t N>
constexpr bool NumbersFitTheIndex(const Row (&rows)[N]) {
    for (const Row& row : rows)
        if (row.command < 0 || row.command > kMaxCommandNumber) return false;
    return N < 255;
}

// The index keeps one row per number. A second device row for the same command on another panel
// could never be reached, so it has to stop the build.
template <std::size_t N>
constexpr bool OneDeviceRowPerCommand(const DeviceRow (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (rows[i].command == rows[j].command) return false;
    return true;
}

template <typename Row, std::size_t N>
constexpr RowIndex IndexByCommand(const Row (&rows)[N]) {
    RowIndex index{};
    // Filling from the bottom lets earlier rows overwrite later ones: if rows 3 and 7 share a
    // number, the entry is first 8, then 4. The decrement sits in the condition because i is
    // unsigned and must stop after row 0.
    for (std::size_t i = N; i-- > 0;)
        index[static_cast<std::size_t>(rows[i].command)] = static_cast<std::uint8_t>(i + 1);
    return index;
}

static_assert(NumbersFitTheIndex(kDeviceRows) && NumbersFitTheIndex(kCommandRows),
              "command numbers must fit the dispatch index");
static_assert(OneDeviceRowPerCommand(kDeviceRows), "one device row per command number");
constexpr RowIndex kDeviceIndex = IndexByCommand(kDeviceRows);
constexpr RowIndex kCommandIndex = IndexByCommand(kCommandRows);

// Host numbers can be any int, so the range is checked before indexing. An empty entry gives 0 - 1
// = -1 in int arithmetic, the same answer as a number out of range.
int RowOf(const RowIndex& index, int command) {
    return (command >= 0 && command <= kMaxCommandNumber)
               ? index[static_cast<std::size_t>(command)] - 1
               : -1;
}

void RunDevice(int panel, const Command& c) {
    const int row = RowOf(kDeviceIndex, c.number);
    if (row >= 0 && kDeviceRows[row].panel == panel) kDeviceRows[row].handler(c);
}

// Fixes the panel, so keys and axes, which decode to panel 0, still reach the gear handlers.
void GearPanel(const Command& c) { RunDevice(kGearPanel, c); }

void RunCommand(const Command& c) {
    const int row = RowOf(kCommandIndex, c.number);
    if (row >= 0) kCommandRows[row].handler(c);
}

}  // namespace

CommandValue DecodeCommandValue(float value) {
    if (value > 1.0f) {
        float integral = 0.0f;
        // Infinity splits into an infinite integral part and a fraction of 0, so it ends as panel
        // 0 with v = -2. The second stage still runs for it.
        const float fraction = ::modff(value, &integral);
        // An integral part beyond int (a huge value or infinity) names no panel.
        const int panel = integral < kPanelLimit ? static_cast<int>(integral) : 0;
        return {panel, fraction * 8.0f - 2.0f};
    }
    return {0, value};
}

// The panel goes to the first stage only. The second runs whether or not a device handler
// answered.
void DispatchCommand(Aircraft& a, Global_Params& g, int command, float value) {
    const CommandValue decoded = DecodeCommandValue(value);
    const Command c{a, g, command, decoded.v};
    RunDevice(decoded.panel, c);
    RunCommand(c);
}

// Scans the rows directly, so any int may be asked about. True does not mean a given value has an
// effect: a device row still needs its panel to match.
bool HandlesCommand(int command) {
    for (const DeviceRow& row : kDeviceRows)
        if (row.command == command) return true;
    for (const CommandRow& row : kCommandRows)
        if (row.command == command) return true;
    return false;
}

}  // namespace kestrum
