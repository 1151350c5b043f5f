// Pilot commands from ed_fm_set_command: the panel-encoded value is decoded, the panel's
// device handler runs (panels 5, 21, 22, 23), then the handler of the command number. The
// dispatcher only stores into the owners' records; their updates act on it in the next step.
#pragma once

namespace kestrum {

struct Aircraft;
struct Global_Params;

// A click on a cockpit control arrives as panel + (position + 2) / 8 in one float.
struct CommandValue {
    int panel;  // 0 for values of 1.0 and below (axes, keys)
    float v;    // the working value
};

// Values above 1.0 are split with modff into the panel and the position; anything else
// passes unchanged with panel 0. All in single precision.
CommandValue DecodeCommandValue(float value);

void DispatchCommand(Aircraft& a, Global_Params& g, int command, float value);

// Whether any handler answers the command number (on some panel or by number alone).
bool HandlesCommand(int command);

}  // namespace kestrum
