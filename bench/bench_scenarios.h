// The two flights the offline host's benchmarks measure: a trimmed cruise and a ground
// roll on the brakes-off runway, both as long as a scenario may be (a day), far longer
// than any measurement.
#pragma once

namespace bench {

inline const char* const kCruise = R"(
start air
height_ft 5000
speed_kt 250
pitch_deg 2
duration_s 86400
hold altitude 5000
hold speed 250
hold heading 90
)";

inline const char* const kGroundRoll = R"(
start hot
duration_s 86400
brakes 0
hold track
throttle 0.3
)";

}  // namespace bench
