#include "numeric/rate_limiter.h"

#include <cmath>

#include "numeric/clamp.h"

namespace kestrum {

void RateLimiter::update(double dt) {
    if (active == 0) return;
    const double step = dt * rate;
    const double d = target - current;
    if (std::fabs(d) > step) {
        // Only a negative step gets here with d == 0: on the target there is no direction.
        if (d > 0.0) current += step;
        else if (d < 0.0) current -= step;
    } else {
        current = target;  // within one step, or unordered: land exactly
    }
    // Equal bounds mean no range at all.
    if (clamp_enabled == 1 && lower != upper) {
        current = (current > upper) ? upper : Fmax(lower, current);
    }
}

}  // namespace kestrum
