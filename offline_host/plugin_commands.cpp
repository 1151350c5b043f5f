#include "offline_host/plugin_commands.h"

namespace offline {

namespace {

// Value encodings.
constexpr const char* kClick = "any value (a key press)";
constexpr const char* kAxis = "axis -1 .. 1";
constexpr const char* kToe = "axis 1 released .. -1 fully pressed";
constexpr const char* kSwitch01 = "0 off, 1 on";
constexpr const char* kPanel5 = "panel 5 POS";
constexpr const char* kPanel21 = "panel 21 POS: 1 on, 0 off";
constexpr const char* kPanel22 = "panel 22 POS";
constexpr const char* kPanel23 = "panel 23 POS";

}  // namespace

const PluginCommand kPluginCommands[] = {
    {74, "wheel brakes on, then the hydraulic reset", kClick},
    {75, "wheel brakes off, then the hydraulic reset", kClick},
    {93, "roll trim left (needs DC bus B above 20 V)", kClick},
    {94, "roll trim right (needs DC bus B above 20 V)", kClick},
    {95, "pitch trim nose up (needs DC bus A above 20 V)", kClick},
    {96, "pitch trim nose down (needs DC bus A above 20 V)", kClick},
    {2001, "stick pitch", kAxis},
    {2002, "stick roll", kAxis},
    {2003, "pedals (yaw)", kAxis},
    {2004, "throttle axis (flight-model master only)", "axis 1 idle .. -1 full"},
    {2101, "both toe brakes, then the hydraulic reset", kToe},
    {2112, "left toe brake, then the hydraulic reset", kToe},
    {2113, "right toe brake, then the hydraulic reset", kToe},
    {3011, "positioner switch", kSwitch01},
    {3012, "speed-brake switch", "1 out, 0 hold, -1 in"},
    {3013, "flap lever", "0 up .. 1 down"},
    {3014, "nose-wheel steering button, then the hydraulic reset", "1 pressed, 0 released"},
    {3015, "launch-bar switch (on panel 5)", kPanel5},
    {3016, "landing-gear handle (on panel 5)", "panel 5 POS: 0 up, 1 down"},
    {3017, "gear panel switch 45 (on panel 5)", kPanel5},
    {3018, "emergency gear handle (on panel 5)", kPanel5},
    {3019, "engine switch", "0 off, 0.5 on, 1 start"},
    {3020, "battery 1 switch (on panel 21)", kPanel21},
    {3021, "battery 2 switch (on panel 21)", kPanel21},
    {3022, "generator switch (on panel 21)", "panel 21 POS: 0.5 on, 0 off"},
    {3023, "starter button (engine switch on, bus powered)", kClick},
    {3024, "throttle cutoff: OFF <-> IDLE", kClick},
    {3025, "hydraulic reset", kClick},
    {3027, "flap mode switch", "the switch position"},
    {3028, "exterior light 5 (on panel 22)", kPanel22},
    {3029, "exterior light 3, -1 dimmed (on panel 22)", kPanel22},
    {3030, "exterior light 2, -1 dimmed (on panel 22)", kPanel22},
    {3031, "exterior light 4, -1 dimmed (on panel 22)", kPanel22},
    {3032, "exterior light 1 (on panel 22)", kPanel22},
    {3033, "exterior light 6 (on panel 22)", kPanel22},
    {3034, "cockpit lighting 0 (on panel 22)", kPanel22},
    {3035, "cockpit lighting 1 (on panel 22)", kPanel22},
    {3036, "cockpit lighting 2 (on panel 22)", kPanel22},
    {3037, "exterior light 0 (on panel 22)", kPanel22},
    {3038, "parking brake (on panel 5)", "panel 5 POS: 1 set, 0 released"},
    {3040, "warning latches cleared (on panel 22)", kPanel22},
    {3041, "rudder trim switch", "the switch position"},
    {3042, "canopy switch", "0 closed, 1 open"},
    {3043, "bleed-air switch (on panel 23)", "panel 23 POS: 1 on, 0 off"},
    {3044, "bleed-air setting (on panel 23)", kPanel23},
    {3045, "yaw damper switch", kSwitch01},
    {3046, "positioner switch (second binding of 3011)", kSwitch01},
    {3047, "flap lever (second binding of 3013)", "0 up .. 1 down"},
    {3048, "launch-bar switch (second binding of 3015)", kPanel5},
    {3049, "landing-gear handle (second binding of 3016)", "panel 5 POS: 0 up, 1 down"},
    {3050, "gear panel switch 45 (second binding of 3017)", kPanel5},
    {3051, "emergency gear handle (second binding of 3018)", kPanel5},
    {3052, "engine switch (second binding of 3019)", "0 off, 0.5 on, 1 start"},
    {3053, "battery 1 switch (second binding of 3020)", kPanel21},
    {3054, "battery 2 switch (second binding of 3021)", kPanel21},
    {3055, "generator switch (second binding of 3022)", "panel 21 POS: 0.5 on, 0 off"},
    {3056, "cockpit lighting 0 (second binding of 3034)", kPanel22},
    {3057, "cockpit lighting 1 (second binding of 3035)", kPanel22},
    {3058, "cockpit lighting 2 (second binding of 3036)", kPanel22},
    {3059, "pedals a step left", kClick},
    {3060, "pedals a step right", kClick},
    {3061, "pedals centred", kClick},
    {3062, "stick a step forward", kClick},
    {3064, "stick a step back", kClick},
    {3066, "stick a step left", kClick},
    {3067, "stick roll centred", kClick},
    {3068, "stick a step right", kClick},
    {3069, "stick roll centred (second binding of 3067)", kClick},
    {3070, "throttle one percent up", kClick},
    {3071, "throttle one percent down", kClick},
    {3072, "arming switch", "above 0 armed"},
    {3073, "arming action once (when armed)", kClick},
    {3074, "arming action three times (when armed)", kClick},
};

const int kPluginCommandCount =
    static_cast<int>(sizeof kPluginCommands / sizeof kPluginCommands[0]);

const PluginCommand* FindPluginCommand(int number) {
    for (int i = 0; i < kPluginCommandCount; ++i)
        if (kPluginCommands[i].number == number) return &kPluginCommands[i];
    return nullptr;
}

}  // namespace offline
