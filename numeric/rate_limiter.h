// A value that follows its target at a fixed rate per second, optionally inside a range.
#pragma once

#include <cstdint>

namespace kestrum {

struct RateLimiter {
    double rate = 0.0;    // units per second
    double target = 0.0;  // written by the owner before update
    double current = 0.0; // the output, read after update
    double lower = 0.0;
    double upper = 0.0;
    std::uint8_t clamp_enabled = 0;  // the clamp applies only when this equals 1
    std::uint8_t active = 0;         // 0: update does nothing

    void update(double dt);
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
