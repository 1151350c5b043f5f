// The step's first items: the multiplayer role, the synchronised pilot inputs of a
// non-master instance, and the scene light.
#pragma once

namespace kestrum {

struct Aircraft;
struct Global_Params;

// Reads the role ("TEST_FmMaster", "TEST_netMaster"); a non-master instance then takes the
// master's pilot inputs from the outside-model arguments 1000 .. 1007.
void UpdateRole(Aircraft& a, Global_Params& g);

// Publishes "SunValue" from the host's scene brightness (each step and each start).
void PublishSceneLight(const Aircraft& a);

}  // namespace kestrum
