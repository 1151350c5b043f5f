#pragma once

namespace kestrum {

struct Aircraft;

// One simulation step of dt seconds, in the fixed order of the frame.
void SimulateStep(Aircraft& a, double dt);

// Publishes "SunValue" from the host's scene brightness (each step and each start).
void PublishSceneLight(const Aircraft& a);

}  // namespace kestrum
