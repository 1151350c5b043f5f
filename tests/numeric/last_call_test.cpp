/*
 * Checks that LastCall calls its function again only when an argument's bits differ from the
 * previous ones, and otherwise hands back the kept result. Lambdas passed to it count their calls,
 * and each result is compared bit for bit with a direct library call. A table of short sequences
 * covers zeros, NaNs and the unset pattern; a seeded random walk then covers two arguments and a
 * two-part result.
 */
#include "numeric/last_call.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace kestrum {
namespace {

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, neither of which == on doubles
// does.
std::uint64_t Bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The payload is ORed into the low bits of a quiet NaN, so 1 and 2 give NaNs that differ only in
// their bits.
double NanWithPayload(std::uint64_t payload) {
    const std::uint64_t b = 0x7ff8000000000000ull | payload;
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The bits a LastCall holds before its first call (a signalling NaN).
double Unset() {
    const std::uint64_t b = 0x7ff4c3a5e1d2b697ull;
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// A sequence of arguments and, for each, whether the function must be called for it.
struct Case {
    const char* name;
    std::vector<double> args;
    // Runs parallel to args: the loop reads calls[i] for args[i], so both need the same length.
    std::vector<bool> calls;
};

TEST(LastCall, CallsOnlyWhenTheArgumentsBitsChangeAndGivesTheCallsResult) {
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"first call", {1.5}, {true}},
        {"a repeat", {2.0, 2.0, 2.0}, {true, false, false}},
        {"zero of either sign", {0.0, -0.0, -0.0, 0.0}, {true, true, false, true}},
        {"NaN payloads", {NanWithPayload(1), NanWithPayload(1), NanWithPayload(2)},
         {true, false, true}},
        {"neighbours", {1.0, std::nextafter(1.0, 2.0), 1.0}, {true, true, true}},
        {"infinities", {inf, inf, -inf}, {true, false, true}},
        {"a zero first (the unset state is not an argument)", {0.0, 0.0}, {true, false}},
        {"the unset pattern first", {Unset(), Unset(), 1.0, Unset(), Unset()},
         {true, false, true, true, false}},
        {"the unset pattern after other arguments: one call more", {1.0, Unset(), Unset(),
         Unset()}, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so its first argument meets the unset state.
        LastCall<1> last;
        int count = 0;
        // pow gives +0 for both zeros here, so only the count shows that -0.0 after 0.0 caused a
        // call.
        auto f = [&count](double x) {
            ++count;
            return std::pow(x, 0.28571428571428575);
        };
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            const int before = count;
            const double got = last(f, c.args[i]);
            EXPECT_EQ(count - before, c.calls[i] ? 1 : 0) << "argument " << i;
            EXPECT_EQ(Bits(got), Bits(std::pow(c.args[i], 0.28571428571428575)))
                << "argument " << i;
        }
    }
}

TEST(LastCall, EachArgumentCountsAndTheResultsStayTogether) {
    LastCall<2> angle;
    LastCall<1, SinCos> turn;
    int calls = 0;
    auto atan2 = [&calls](double y, double x) {
        ++calls;
        return std::atan2(y, x);
    };
    // Random walks that often stand still, as a frame's inputs do.
    std::mt19937_64 rng(14);
    std::uniform_int_distribution<int> move(0, 3);
    std::normal_distribution<double> step(0.0, 1.0);
    double y = 0.3, x = -2.0, psi = 1.0;
    int expected_calls = 0;
    for (int i = 0; i < 20000; ++i) {
        const int which = move(rng);
        // Draws 0 and 3 leave y and x alone, so no atan2 call is due, except on the first step,
        // when nothing is kept yet.
        const bool moved = which == 1 || which == 2 || i == 0;
        if (which == 1) y += step(rng);
        if (which == 2) x += step(rng);
        if (which == 3) psi += step(rng);
        if (moved) ++expected_calls;
        ASSERT_EQ(Bits(angle(atan2, y, x)), Bits(std::atan2(y, x)));
        ASSERT_EQ(calls, expected_calls);
        // Sine and cosine come from one call and are kept as a pair; checking both would expose a
        // half-updated result.
        const SinCos sc = turn([](double a) { return SinCos{std::sin(a), std::cos(a)}; }, psi);
        ASSERT_EQ(Bits(sc.sin), Bits(std::sin(psi)));
        ASSERT_EQ(Bits(sc.cos), Bits(std::cos(psi)));
    }
}

}  // namespace
}  // namespace kestrum
