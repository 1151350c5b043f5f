// The speed brake and the flaps and slats: the last two parts of the controls update.
#pragma once

#include "controls/flight_controls.h"

namespace kestrum {

struct Global_Params;

// Follows the three-position switch while utility hydraulics are available, holds the
// brake in above 340 kt and blows it back at 380 kt; writes flags 29 and 30.
void UpdateSpeedBrake(SpeedBrake& sb, Global_Params& g, double dt, bool utility_hydraulics,
                      double eas_kt);

// Flaps from the lever (or fully out in emergency mode), slats fully out whenever the lever
// is off its up stop; writes flags 35 and 36.
void UpdateFlaps(Flaps& f, Global_Params& g, double dt, bool utility_hydraulics,
                 bool emergency_hydraulics);

}  // namespace kestrum
