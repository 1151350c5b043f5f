#pragma once

namespace kestrum {

struct Aircraft;

// One simulation step of dt seconds, in the fixed order of the frame.
void SimulateStep(Aircraft& a, double dt);

}  // namespace kestrum
