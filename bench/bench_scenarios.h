// The two flights the offline host's benchmarks measure: a trimmed cruise and a ground
// roll on the brakes-off runway, both long enough never to end during a measurement.
#pragma once

namespace bench {

inline const char* const kCruise = R"(
start air
height_ft 5000
speed_kt 250
pitch_deg 2
duration_s 1e9
hold altitude 5000
hold speed 250
hold heading 90
)";

inline const char* const kGroundRoll = R"(
start hot
duration_s 1e9
brakes 0
hold track
throttle 0.3
)";

}  // namespace bench
