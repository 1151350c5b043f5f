#pragma once

#include <cmath>

namespace kestrum {

// min(hi, max(lo, x)), arranged so that a NaN x gives lo.
inline double Clamp(double x, double lo, double hi) { return std::fmin(hi, std::fmax(lo, x)); }

}  // namespace kestrum
