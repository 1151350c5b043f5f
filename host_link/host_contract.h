// The numbers the host and the plug-in agree on, each written once: parameter indices of
// ed_fm_get_param, the draw arguments the read-back exports fill, the multiplayer
// synchronisation arguments and the pilot command numbers of ed_fm_set_command. The
// plug-in, the offline host and the tests use these names.
#pragma once

namespace kestrum {

// Parameter indices of ed_fm_get_param. Where the host reads one value under several
// indices, each index has its own name; every other index answers 0.
namespace param {
enum : unsigned {
    kStarterRatio = 1,  // starter speed / 100
    kStarterRatio3 = 3,
    kStarterPct = 2,  // starter speed, percent
    kStarterPct17 = 17,
    kStarterPct117 = 117,
    kAlwaysOne12 = 12,
    kAlwaysOne13 = 13,
    kStarterFuelFlow = 14,  // kg/s
    kEngineRatio = 100,     // engine speed / 100
    kEngineRatio102 = 102,
    kEngineRatio103 = 103,
    kEngineRatio105 = 105,
    kEngineRatio107 = 107,
    kN1Ratio = 101,     // N1 / 100
    kEngineRpm = 104,   // engine speed / 100 x 32000
    kEngineRpm106 = 106,
    kEgt = 112,         // exhaust temperature, deg C
    kFuelFlow = 113,    // kg/s
    kFuelFlow114 = 114,
    kFuelFlowing = 115,  // 1 while the engine burns fuel
    kPitchAxisUnused = 2001,
    kNoseLeg = 2002,     // leg position 0 up .. 1 down
    kSteering = 2005,    // nose-wheel angle, positive to the left, 0 in the air
    kLeftBrake = 2011,   // effective brake 0 .. 1
    kLeftLeg = 2012,
    kLeftLeg2013 = 2013,
    kLeftLeg2014 = 2014,
    kRightBrake = 2021,
    kRightLeg = 2022,
    kRightLeg2023 = 2023,
    kRightLeg2024 = 2024,
    kBleedPressure = 2102,  // Pa
    kInternalFuel = 2119,   // kg
    kInternalFuel2120 = 2120,
    kLowFuel = 2121,        // 1 at or below the low-fuel threshold
    kFlag45Switch = 2122,
    kAlwaysOne2124 = 2124,
    kAlwaysOne2128 = 2128,
    kCabinDifferentialPressure = 2131,  // Pa
    kStabilator = 10004,  // surfaces, normalised -1 .. 1
    kAileron = 10005,
    kRudder = 10006,
};
}  // namespace param

// Draw arguments of the outside model: the ones ed_fm_set_draw_args_v2 fills, and the
// high-lift and turbine arguments the plug-in sends itself, which the offline host records.
namespace outside_arg {
enum : int {
    kFlapsFirstHalf = 8,  // 1 stowed, falls to 0 at half flaps
    kFlapsA = 9,
    kFlapsB = 10,
    kSlatsB = 13,
    kSlatsA = 14,
    kPositioner = 25,
    kCanopy = 38,
    kTurbinePhase = 61,
    kLaunchBar = 85,
    kSpeedBrake = 500,
};
}  // namespace outside_arg

// Draw arguments of the cockpit that ed_fm_set_fc3_cockpit_draw_args_v2 fills.
namespace cockpit_arg {
enum : int {
    kCanopy = 1,
    kSyncedFlapLever = 7,    // a non-master instance: the master's outside arguments
    kSyncedGearHandle = 6,
    kSyncedPositioner = 8,
    kStabilator = 306,
    kCabinAltitude = 313,    // cabin altitude / 15240 m
};
}  // namespace cockpit_arg

// Multiplayer synchronisation: the outside-model arguments the flight-model master writes
// and every other instance copies back at the start of its step.
namespace sync_arg {
enum : int {
    kPitchInput = 1000,
    kRollInput = 1001,
    kYawInput = 1002,
    kThrottle = 1003,  // throttle / 100
    kCanopySwitch = 1004,
    kPositionerSwitch = 1005,
    kGearHandle = 1006,
    kFlapLever = 1007,
};
constexpr int kFirst = kPitchInput;
constexpr int kLast = kFlapLever;
}  // namespace sync_arg

// Pilot command numbers of ed_fm_set_command. Several controls have two numbers; the second
// carries the suffix 2 (b for the three cockpit-lighting settings). Step commands move an
// input by a fixed step up (Increase) or down (Decrease).
namespace cmd {
enum : int {
    kBrakesOn = 74,
    kBrakesOff = 75,
    kRollTrimDecrease = 93,
    kRollTrimIncrease = 94,
    kPitchTrimIncrease = 95,
    kPitchTrimDecrease = 96,
    kPitchAxis = 2001,
    kRollAxis = 2002,
    kYawAxis = 2003,
    kThrottleAxis = 2004,
    kToeBrakes = 2101,
    kLeftToeBrake = 2112,
    kRightToeBrake = 2113,
    kPositionerSwitch = 3011,
    kSpeedBrakeSwitch = 3012,  // 1 out, 0 hold, -1 in
    kFlapLever = 3013,
    kSteeringButton = 3014,
    kLaunchBarSwitch = 3015,
    kGearHandle = 3016,  // 0 up, 1 down
    kFlag45Switch = 3017,
    kEmergencyGearHandle = 3018,
    kEngineSwitch = 3019,  // 0 off, 0.5 on, 1 start
    kBattery1Switch = 3020,
    kBattery2Switch = 3021,
    kGeneratorSwitch = 3022,
    kStarterButton = 3023,
    kFuelCutoff = 3024,
    kHydraulicReset = 3025,
    kFlapMode = 3027,
    kExteriorLight5 = 3028,
    kExteriorLight3Dimmed = 3029,
    kExteriorLight2Dimmed = 3030,
    kExteriorLight4Dimmed = 3031,
    kExteriorLight1 = 3032,
    kExteriorLight6 = 3033,
    kCockpitLighting1 = 3034,
    kCockpitLighting2 = 3035,
    kCockpitLighting3 = 3036,
    kExteriorLight0 = 3037,
    kParkingBrake = 3038,
    kClearLatches = 3040,
    kRudderTrimSwitch = 3041,
    kCanopySwitch = 3042,
    kBleedSwitch = 3043,
    kBleedSetting = 3044,
    kYawDamperSwitch = 3045,
    kPositionerSwitch2 = 3046,
    kFlapLever2 = 3047,
    kLaunchBarSwitch2 = 3048,
    kGearHandle2 = 3049,
    kFlag45Switch2 = 3050,
    kEmergencyGearHandle2 = 3051,
    kEngineSwitch2 = 3052,
    kBattery1Switch2 = 3053,
    kBattery2Switch2 = 3054,
    kGeneratorSwitch2 = 3055,
    kCockpitLighting1b = 3056,
    kCockpitLighting2b = 3057,
    kCockpitLighting3b = 3058,
    kYawInputIncrease = 3059,
    kYawInputDecrease = 3060,
    kYawInputCentre = 3061,
    kPitchInputDecrease = 3062,
    kPitchInputIncrease = 3064,
    kRollInputDecrease = 3066,
    kRollInputCentre = 3067,
    kRollInputIncrease = 3068,
    kRollInputCentre2 = 3069,
    kThrottleUp = 3070,
    kThrottleDown = 3071,
    kArmingSwitch = 3072,
    kArmingAction = 3073,
    kArmingActionRepeated = 3074,
};
}  // namespace cmd

// Panels that panel-encoded command values carry: panel + (position + 2) / 8.
namespace panel {
enum : int {
    kGear = 5,
    kElectrical = 21,
    kLighting = 22,
    kEnvironment = 23,
};
}  // namespace panel

}  // namespace kestrum
