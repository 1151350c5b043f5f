#include "numeric/rate_limiter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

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

}  // namespace
