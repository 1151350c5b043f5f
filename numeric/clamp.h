#pragma once

#include <cmath>

namespace kestrum {

// std::fmin and std::fmax, inline. With both arguments ordered they give what the C
// library gives on this system (the larger or smaller, and between +0 and -0 the second
// argument, as the processor's max and min instructions do); with a NaN among them they
// are the library's own calls, so NaN results are its results to the bit.
inline double Fmax(double a, double b) {
    if (__builtin_expect(std::isunordered(a, b), 0)) return std::fmax(a, b);
    return a > b ? a : b;
}
inline double Fmin(double a, double b) {
    if (__builtin_expect(std::isunordered(a, b), 0)) return std::fmin(a, b);
    return a < b ? a : b;
}

// min(hi, max(lo, x)), arranged so that a NaN x gives lo. Both comparisons go through
// Fmin/Fmax: a clamp written as two plain comparisons would give -0 where this gives +0.
inline double Clamp(double x, double lo, double hi) {
    // With all three ordered (the ends are mostly constants, so one test remains) the two
    // steps are plain selections. (A NaN x goes to the library: a signalling one gives hi.)
    if (__builtin_expect(std::isunordered(x, x) || std::isunordered(lo, hi), 0))
        return Fmin(hi, Fmax(lo, x));
    // Ends that are not zero (mostly constants, so that this test disappears): two equal
    // values are then the same bits, and which of two equal values a step selects makes no
    // difference. Written with x first, each step is one maximum or minimum instruction
    // that reads its constant end from memory.
    if (lo != 0.0 && hi != 0.0) {
        const double t = x > lo ? x : lo;
        return t < hi ? t : hi;
    }
    const double t = lo > x ? lo : x;
    return hi < t ? hi : t;
}

}  // namespace kestrum
