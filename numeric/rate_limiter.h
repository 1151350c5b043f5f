// A value that follows its target at a fixed rate per second, optionally inside a range.
#pragma once

#include <cmath>
#include <cstdint>

#include "numeric/clamp.h"

namespace kestrum {

struct RateLimiter {
    double rate = 0.0;    // units per second
    double target = 0.0;  // written by the owner before update
    double current = 0.0; // the output, read after update
    double lower = 0.0;
    double upper = 0.0;
    std::uint8_t clamp_enabled = 0;  // the clamp applies only when this equals 1
    std::uint8_t active = 0;         // 0: update does nothing

    // Inline: the aircraft runs about ten of these in every step.
    void update(double dt) {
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
};

// The form every instance in the aircraft takes: clamp enabled, active, at rest at 0.
constexpr RateLimiter MakeRateLimiter(double rate, double lower, double upper) {
    RateLimiter r;
    r.rate = rate;
    r.lower = lower;
    r.upper = upper;
    r.clamp_enabled = 1;
    r.active = 1;
    return r;
}

}  // namespace kestrum
