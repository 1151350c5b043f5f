// A value that follows its target at a fixed rate per second, optionally inside a range.
#pragma once

#include <cmath>
#include <cstdint>

#include "numeric/clamp.h"

namespace kestrum {

// One update's move and clamp, shared by both limiters below: the value moves towards the
// target by at most dt * rate, then (with the clamp on and a range that is not empty) is
// held inside [lower, upper].
inline double LimitedStep(double current, double target, double dt, double rate, bool clamp,
                          double lower, double upper) {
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
    if (clamp && lower != upper) current = (current > upper) ? upper : Fmax(lower, current);
    return current;
}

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
        current = LimitedStep(current, target, dt, rate, clamp_enabled == 1, lower, upper);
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

// The aircraft's own limiters: the same update as MakeRateLimiter's, with the rate and the
// range fixed when the program is built (Travel gives rate, lower and upper), so that each
// update reads only its target and value. The clamp is always on; active can still be
// cleared to hold the value.
template <typename Travel>
struct FixedRateLimiter {
    static constexpr double rate = Travel::rate;
    static constexpr double lower = Travel::lower;
    static constexpr double upper = Travel::upper;
    double target = 0.0;
    double current = 0.0;
    std::uint8_t active = 1;

    void update(double dt) {
        if (active == 0) return;
        current = LimitedStep(current, target, dt, rate, true, lower, upper);
    }
};

}  // namespace kestrum
