// The three ways the host places the aircraft before its first step. Each overwrites a
// fixed set of fields in the other records and publishes the scene brightness; position,
// speed, fuel and mass come from the host and are left alone.
#pragma once

namespace kestrum {

struct Aircraft;

enum class StartCondition { InAir, GroundHot, Cold };

void ApplyStartCondition(Aircraft& a, StartCondition start);

}  // namespace kestrum
