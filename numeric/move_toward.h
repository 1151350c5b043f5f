#pragma once

#include "numeric/clamp.h"

namespace kestrum {

// Moves x toward t by s without passing it; an equal or unordered target leaves x alone.
inline double MoveToward(double x, double t, double s) {
    if (t > x) return Fmin(t, x + s);
    if (t < x) return Fmax(t, x - s);
    return x;
}

}  // namespace kestrum
