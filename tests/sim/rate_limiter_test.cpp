/*
 * Drives a limiter by hand: each test builds one from a rate, a lower and an upper bound, sets its
 * target and checks where successive updates leave current. Comparisons are exact where the
 * limiter must land on a value and not merely near it.
 */
#include "sim/rate_limiter.h"

#include <cmath>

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
    // Twenty steps of 0.1 at rate 1.0 allow 2.0 of travel, more than the 1.2 asked for, so only
    // the upper bound can hold it at 0.9.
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

TEST(RateLimiter, AnUnorderedDistanceTakesTheTargetAndTheClampMapsNanToTheLowerBound) {
    RateLimiter r = MakeRateLimiter(1.0, 0.0, 0.9);
    r.target = std::nan("");
    r.update(0.1);
    // NaN equals nothing, so this passes only if no NaN stays in current.
    EXPECT_EQ(r.current, 0.0);
}

}  // namespace
