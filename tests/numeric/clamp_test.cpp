// The inline minimum, maximum and clamp against the C library's fmin and fmax, to the bit:
// signed zeros both ways round, infinities, the smallest numbers, quiet and signalling
// NaNs with payloads and signs, and a million random pairs. The library is called
// through pointers, so the compiler cannot put its own version in its place.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/clamp.h"

namespace {

double (*volatile g_fmin)(double, double) = std::fmin;
double (*volatile g_fmax)(double, double) = std::fmax;

std::uint64_t Bits(double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
double FromBits(std::uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

std::vector<double> Specials() {
    const double inf = std::numeric_limits<double>::infinity();
    return {0.0,
            -0.0,
            1.0,
            -1.0,
            0.5,
            165.0,
            5e-324,
            -5e-324,
            2.2250738585072014e-308,
            1.7976931348623157e308,
            -1.7976931348623157e308,
            inf,
            -inf,
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::quiet_NaN(),
            FromBits(0x7ff8000000000abcull),   // quiet, with a payload
            FromBits(0xfff80000deadbeefull),   // quiet, negative, with a payload
            FromBits(0x7ff0000000000001ull),   // signalling
            FromBits(0xfff4000000000123ull)};  // signalling, negative
}

TEST(InlineMinMax, EqualTheLibraryToTheBitOnEverySpecialPair) {
    const std::vector<double> v = Specials();
    for (double a : v)
        for (double b : v) {
            EXPECT_EQ(Bits(kestrum::Fmax(a, b)), Bits(g_fmax(a, b))) << a << ", " << b;
            EXPECT_EQ(Bits(kestrum::Fmin(a, b)), Bits(g_fmin(a, b))) << a << ", " << b;
            for (double x : v)
                EXPECT_EQ(Bits(kestrum::Clamp(x, a, b)), Bits(g_fmin(b, g_fmax(a, x))))
                    << x << " in " << a << " .. " << b;
        }
}

TEST(InlineMinMax, ClampKeepsTheZeroItIsGivenAndTakesTheLowerEndForNaN) {
    // A clamp of plain comparisons such as std::max(lo, std::min(x, hi)) answers -0 for the
    // first and NaN for NaN.
    EXPECT_EQ(Bits(kestrum::Clamp(0.0, -0.0, 1.0)), Bits(0.0));
    EXPECT_EQ(Bits(kestrum::Clamp(-0.0, -1.0, 0.0)), Bits(-0.0));
    EXPECT_EQ(kestrum::Clamp(std::nan(""), -20.0, 90.0), -20.0);
}

// The aircraft clamps mostly between constant ends, which the compiler folds into the
// clamp: ends of either sign, zero ends of both signs and ends the wrong way round, each
// written as a constant, against the library for every special value and random ones.
TEST(InlineMinMax, ClampBetweenConstantEndsEqualsTheLibraryToTheBit) {
    using Constant = double (*)(double);
    struct Ends {
        Constant clamp;
        double lo, hi;
    };
    const Ends ends[] = {
        {[](double x) { return kestrum::Clamp(x, -1.0, 1.0); }, -1.0, 1.0},
        {[](double x) { return kestrum::Clamp(x, 52.5, 60.0); }, 52.5, 60.0},
        {[](double x) { return kestrum::Clamp(x, -30.0, -20.0); }, -30.0, -20.0},
        {[](double x) { return kestrum::Clamp(x, 0.0, 1.0); }, 0.0, 1.0},
        {[](double x) { return kestrum::Clamp(x, -0.0, 1.0); }, -0.0, 1.0},
        {[](double x) { return kestrum::Clamp(x, -1.0, 0.0); }, -1.0, 0.0},
        {[](double x) { return kestrum::Clamp(x, 5e-324, 1.0); }, 5e-324, 1.0},
        {[](double x) { return kestrum::Clamp(x, 2.0, 2.0); }, 2.0, 2.0},
        {[](double x) { return kestrum::Clamp(x, 1.0, -1.0); }, 1.0, -1.0},
        {[](double x) {
             return kestrum::Clamp(x, -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity());
         },
         -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    };
    std::vector<double> xs = Specials();
    for (const Ends& e : ends) {
        xs.push_back(e.lo);
        xs.push_back(e.hi);
        xs.push_back(-e.lo);
        xs.push_back(std::nextafter(e.lo, 0.0));
        xs.push_back(std::nextafter(e.hi, 0.0));
    }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) xs.push_back(i % 2 ? FromBits(rng()) : std::ldexp(
        static_cast<double>(static_cast<std::int64_t>(rng() % 2001) - 1000), -8));
    for (const Ends& e : ends)
        for (double x : xs)
            ASSERT_EQ(Bits(e.clamp(x)), Bits(g_fmin(e.hi, g_fmax(e.lo, x))))
                << x << " in " << e.lo << " .. " << e.hi;
}

TEST(InlineMinMax, EqualTheLibraryToTheBitOnRandomPairs) {
    std::mt19937_64 rng(42);
    const std::vector<double> v = Specials();
    for (int i = 0; i < 1000000; ++i) {
        // Random bit patterns cover every class; every fourth pair is close in value so that
        // the ordering itself is exercised, not just the sign.
        const double a = (i % 8 == 0) ? v[rng() % v.size()] : FromBits(rng());
        const double b = (i % 4 == 1) ? std::nextafter(a, FromBits(rng())) : FromBits(rng());
        ASSERT_EQ(Bits(kestrum::Fmax(a, b)), Bits(g_fmax(a, b))) << a << ", " << b;
        ASSERT_EQ(Bits(kestrum::Fmin(a, b)), Bits(g_fmin(a, b))) << a << ", " << b;
    }
}

}  // namespace
