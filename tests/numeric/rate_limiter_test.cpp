#include "numeric/rate_limiter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

using kestrum::FixedRateLimiter;
using kestrum::MakeRateLimiter;
using kestrum::RateLimiter;

TEST(RateLimiter, MovesAtItsRateAndLandsExactlyOnTheTarget) {
    RateLimiter r = MakeRateLimiter(0.5, 0.0, 0.9);
    r.target = 0.9;
    r.update(1.0);
    EXPECT_DOUBLE_EQ(r.current, 0.5);
    r.update(0.8);  // exactly one step away: lands on the target with no drift
    EXPECT_EQ(r.current, 0.9);
    r.target = 0.3;
    r.update(0.0);  // a step of length 0 does not move
    EXPECT_EQ(r.current, 0.9);
}

TEST(RateLimiter, ClampsAfterTheMoveUnlessTheBoundsAreEqual) {
    RateLimiter r = MakeRateLimiter(1.0, 0.0, 0.9);
    r.target = 1.2;
    for (int i = 0; i < 20; ++i) r.update(0.1);
    EXPECT_EQ(r.current, 0.9);

    RateLimiter no_range = MakeRateLimiter(1.0, 0.0, 0.0);
    no_range.target = 5.0;
    for (int i = 0; i < 100; ++i) no_range.update(0.1);
    EXPECT_EQ(no_range.current, 5.0);

    RateLimiter clamp_off = MakeRateLimiter(1.0, 0.0, 0.9);
    clamp_off.clamp_enabled = 2;  // only exactly 1 enables the clamp
    clamp_off.target = 1.2;
    for (int i = 0; i < 20; ++i) clamp_off.update(0.1);
    EXPECT_EQ(clamp_off.current, 1.2);
}

TEST(RateLimiter, InactiveNeverMovesAndZeroRateOnlyJumpsWhenAlreadyThere) {
    RateLimiter r = MakeRateLimiter(1.0, -1.0, 1.0);
    r.active = 0;
    r.target = 1.0;
    r.update(1.0);
    EXPECT_EQ(r.current, 0.0);

    RateLimiter zero = MakeRateLimiter(0.0, -1.0, 1.0);
    zero.target = 0.5;
    zero.update(1.0);
    EXPECT_EQ(zero.current, 0.0);
}

// A negative step (a negative frame time) moves a value that is away from its target the
// other way, as the arithmetic says; a value already on its target has no direction to move
// in and stays there.
TEST(RateLimiter, ANegativeStepLeavesAValueOnItsTarget) {
    const double steps[] = {-0.1, -1.0, -std::numeric_limits<double>::infinity()};
    for (double dt : steps) {
        RateLimiter r = MakeRateLimiter(0.5, 0.0, 0.9);
        r.update(dt);
        EXPECT_EQ(r.current, 0.0) << dt;

        RateLimiter unclamped = MakeRateLimiter(1.0, 0.0, 0.0);
        unclamped.target = unclamped.current = 0.25;
        unclamped.update(dt);
        EXPECT_EQ(unclamped.current, 0.25) << dt;
    }
    RateLimiter away = MakeRateLimiter(1.0, -1.0, 1.0);
    away.target = 0.5;
    away.update(-0.1);
    EXPECT_DOUBLE_EQ(away.current, -0.1);  // d > 0: current + step, with step = -0.1
}

TEST(RateLimiter, AnUnorderedDistanceTakesTheTargetAndTheClampMapsNanToTheLowerBound) {
    RateLimiter r = MakeRateLimiter(1.0, 0.0, 0.9);
    r.target = std::nan("");
    r.update(0.1);
    EXPECT_EQ(r.current, 0.0);
}

// The aircraft's limiters with their travel fixed at build time follow the same values to
// the bit as the general one built from the same numbers: targets on both sides, on the
// bounds, signed zeros, infinities and NaN, frame times of 0, negative and large; held when
// inactive.
struct NegativeTravel { static constexpr double rate = 60.0, lower = -6.6, upper = 15.0; };
struct ZeroBasedTravel { static constexpr double rate = 9.0, lower = 0.0, upper = 50.0; };

std::uint64_t Bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

template <typename Travel>
void ExpectSameAsGeneral() {
    const double inf = std::numeric_limits<double>::infinity();
    const double targets[] = {0.0, -0.0, 1.0, -1.0, Travel::lower, Travel::upper, 100.0, -100.0,
                              1e-300, -1e-300, inf, -inf, std::nan(""), 7.25, -3.3};
    const double steps[] = {0.0, 0.001, 0.0125, 0.1, 1.0, 10.0, -0.05};
    RateLimiter general = MakeRateLimiter(Travel::rate, Travel::lower, Travel::upper);
    FixedRateLimiter<Travel> fixed;
    int n = 0;
    for (double dt : steps) {
        for (double target : targets) {
            general.target = fixed.target = target;
            const bool hold = (++n % 11) == 0;
            general.active = fixed.active = hold ? 0 : 1;
            general.update(dt);
            fixed.update(dt);
            ASSERT_EQ(Bits(fixed.current), Bits(general.current)) << dt << " " << target;
        }
        // From a resting value that is exactly -0 as well.
        general.current = fixed.current = -0.0;
    }
    EXPECT_EQ(fixed.active, 1) << "the last case is not held";
}

TEST(FixedRateLimiter, FollowsTheGeneralLimiterToTheBit) {
    ExpectSameAsGeneral<NegativeTravel>();
    ExpectSameAsGeneral<ZeroBasedTravel>();
}

}  // namespace
