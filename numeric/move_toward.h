#pragma once

#include <cmath>

namespace kestrum {

// Moves x toward t by s without passing it; an equal or unordered target leaves x alone.
inline double MoveToward(double x, double t, double s) {
    if (t > x) return std::fmin(t, x + s);
    if (t < x) return std::fmax(t, x - s);
    return x;
}

}  // namespace kestrum
