// The shared, hinted bracket search (FindOnAxis with lookup1 / lookup2 and the group
// lookups) against the scan of the lookup rules as they are written: from j = 0, the three
// tests in their order, on every call. Both run side by side over the plug-in's own axes
// and values, with edge inputs (breakpoints, their neighbours, signed zeros, the ends, out
// of range, infinities, NaN) and a few million random sequences, starting from any history;
// the results, the stored brackets and the stored bracket values must be the same to the
// bit.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "aero/data/aero_axes.h"
#include "aero/data/alpha_coefficients.h"
#include "aero/data/pitch_rate_derivatives.h"
#include "aero/data/sideslip_coefficients.h"
#include "aero/data/tail_coefficients.h"
#include "engine/engine_data.h"
#include "numeric/lookup_table.h"

namespace {

using kestrum::AscendingAxis;
using kestrum::AxisHit;
using kestrum::BuildTable;
using kestrum::CheckedAxis;
using kestrum::FindOnAxis;
using kestrum::LookupTable;
namespace ad = kestrum::aero_data;
namespace ed = kestrum::engine_data;

using Bracket = std::array<std::int32_t, 2>;

// Step 1 for one axis exactly as the rules state it. NaN fails both range tests and every
// segment test, so it keeps the bracket.
void LiteralScan(double x, const double* b, std::int32_t n, Bracket& bracket) {
    if (x < b[0] || x > b[n - 1]) return;
    for (std::int32_t j = 0; j <= n - 2; ++j) {
        if (x == b[j]) {
            bracket = {j, j};
            return;
        }
        if (x == b[j + 1]) {
            bracket = {j + 1, j + 1};
            return;
        }
        if (b[j] < x && x < b[j + 1]) {
            bracket = {j, j + 1};
            return;
        }
    }
}

// A whole lookup by the rules, with its own bracket memory (a fresh one on the first segment).
struct Literal {
    std::vector<const double*> axes;
    std::vector<std::int32_t> counts;
    const double* values;
    std::vector<Bracket> brackets;
    std::vector<std::array<double, 2>> bracket_values;

    Literal(const double* v, std::vector<std::pair<const double*, std::int32_t>> a)
        : values(v), brackets(a.size(), Bracket{0, 1}), bracket_values(a.size()) {
        for (const auto& axis : a) {
            axes.push_back(axis.first);
            counts.push_back(axis.second);
        }
    }

    double lookup(const double* in) {
        const std::size_t n = axes.size();
        for (std::size_t k = 0; k < n; ++k) {
            LiteralScan(in[k], axes[k], counts[k], brackets[k]);
            bracket_values[k] = {axes[k][brackets[k][0]], axes[k][brackets[k][1]]};
        }
        std::vector<double> v(std::size_t{1} << n);
        for (std::size_t c = 0; c < v.size(); ++c) {
            std::size_t flat = 0, stride = 1;
            for (std::size_t k = 0; k < n; ++k) {
                flat += static_cast<std::size_t>(brackets[k][(c >> k) & 1]) * stride;
                stride *= static_cast<std::size_t>(counts[k]);
            }
            v[c] = values[flat];
        }
        std::size_t m = v.size();
        for (std::size_t k = 0; k < n; ++k) {
            const double lo = bracket_values[k][0], hi = bracket_values[k][1];
            m /= 2;
            for (std::size_t i = 0; i < m; ++i) {
                if (lo == hi) {
                    v[i] = v[2 * i];
                } else {
                    const double w = (in[k] - lo) / (hi - lo);
                    v[i] = w * v[2 * i + 1] + (1.0 - w) * v[2 * i];
                }
            }
        }
        return v[0];
    }
};

// The same number to the bit. Any NaN matches any NaN: the sign and payload of a NaN that
// arithmetic makes depend on the order in which the compiler puts the operands of a sum or
// product, which the rules do not fix (the plug-in's own full lookup and the shortcut are
// compared to the bit, NaNs included, where both are compiled from the same arithmetic).
bool SameBits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBitsWithNaN(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The table's memory against the literal one's, axis by axis, to the bit.
::testing::AssertionResult SameMemory(const LookupTable& t, const Literal& lit) {
    for (std::size_t k = 0; k < lit.axes.size(); ++k) {
        if (t.bracket_indices[k] != lit.brackets[k])
            return ::testing::AssertionFailure()
                   << "axis " << k << ": bracket (" << t.bracket_indices[k][0] << ", "
                   << t.bracket_indices[k][1] << "), the scan's (" << lit.brackets[k][0] << ", "
                   << lit.brackets[k][1] << ")";
        for (int e = 0; e < 2; ++e)
            if (!SameBits(t.bracket_values[k][e], lit.bracket_values[k][e]))
                return ::testing::AssertionFailure() << "axis " << k << ": bracket value " << e;
    }
    return ::testing::AssertionSuccess();
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Inputs that catch a wrong segment, a wrong end or a history leak: every breakpoint and its
// two neighbours, both zeros, the smallest numbers, far out of range, infinities and NaNs
// (a quiet one and one with a payload and its sign set).
std::vector<double> EdgeInputs(const AscendingAxis& axis) {
    std::vector<double> in = {0.0,  -0.0, 5e-324, -5e-324, 1e-300, -1e300, 1e300,
                              kInf, -kInf, kNaN,  -std::nan("0x5a5")};
    for (std::int32_t i = 0; i < axis.count; ++i) {
        const double b = axis.breakpoints[i];
        in.push_back(b);
        in.push_back(std::nextafter(b, -kInf));
        in.push_back(std::nextafter(b, kInf));
    }
    for (std::int32_t i = 0; i + 1 < axis.count; ++i)
        in.push_back(0.5 * (axis.breakpoints[i] + axis.breakpoints[i + 1]));
    return in;
}

// A random input: mostly in range, often exactly on a breakpoint or next to one, sometimes
// out of range or NaN, so that the kept bracket matters.
double RandomInput(std::mt19937_64& rng, const AscendingAxis& axis,
                   const std::vector<double>& edges) {
    const double lo = axis.breakpoints[0], hi = axis.breakpoints[axis.count - 1];
    const std::uint64_t pick = rng() % 16;
    if (pick < 3) return edges[rng() % edges.size()];
    if (pick < 4) return std::uniform_real_distribution<double>(2 * lo - hi, 2 * hi - lo)(rng);
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

struct OneAxisCase {
    const char* name;
    AscendingAxis axis;
    const double* values;
};

constexpr AscendingAxis kAlpha = CheckedAxis(ad::kAlphaDeg);
constexpr AscendingAxis kBeta = CheckedAxis(ad::kBetaDeg);
constexpr AscendingAxis kTail = CheckedAxis(ad::kTailAngleDeg);
constexpr AscendingAxis kSpeedA = CheckedAxis(ed::kSpeedA);
constexpr AscendingAxis kSpeedB = CheckedAxis(ed::kSpeedB);
constexpr AscendingAxis kSpeedC = CheckedAxis(ed::kSpeedC);

const OneAxisCase kOneAxisCases[] = {
    {"drag_alpha", kAlpha, ad::kDragAlpha.data()},
    {"tail_lift", kTail, ad::kTailLift.data()},
    {"fuel_flow", kSpeedA, ed::kFuelFlowLbH},
    {"thrust", kSpeedB, ed::kThrustLbf},
    {"egt", kSpeedC, ed::kEgtC},
};

TEST(LookupSearch, CheckedAxesAreStrictlyAscendingAndOthersAreNot) {
    static_assert(kestrum::StrictlyAscending(ad::kAlphaDeg), "alpha");
    constexpr double kRepeated[] = {0, 1, 1, 2};
    constexpr double kFalling[] = {0, 2, 1};
    constexpr double kWithNaN[] = {0, kNaN, 2};
    constexpr double kOnePoint[] = {3};
    static_assert(!kestrum::StrictlyAscending(kRepeated), "a repeated breakpoint");
    static_assert(!kestrum::StrictlyAscending(kFalling), "a falling axis");
    static_assert(!kestrum::StrictlyAscending(kWithNaN), "a NaN breakpoint");
    static_assert(!kestrum::StrictlyAscending(kOnePoint), "a single point");
    EXPECT_EQ(kTail.count, 73);
}

// Every edge input from every starting segment: the walk from any hint finds the scan's
// bracket, and reports no move exactly where the scan keeps the bracket.
TEST(LookupSearch, EveryHintFindsTheBracketOfTheScanFromTheFirstSegment) {
    for (const OneAxisCase& c : kOneAxisCases) {
        for (double x : EdgeInputs(c.axis)) {
            const Bracket kept = {-7, -7};
            Bracket scanned = kept;
            LiteralScan(x, c.axis.breakpoints, c.axis.count, scanned);
            for (std::int32_t hint = -2; hint <= c.axis.count + 1; ++hint) {
                const AxisHit hit = FindOnAxis(c.axis, x, hint);
                ASSERT_EQ(hit.moved, scanned != kept) << c.name << " x " << x << " hint " << hint;
                if (hit.moved) {
                    ASSERT_EQ(hit.bracket, scanned) << c.name << " x " << x << " hint " << hint;
                }
            }
        }
    }
}

// Two tables on one axis share each search, as the plug-in's tables do, but start from
// different histories; the search always starts from the first table's bracket. Each must
// stay the literal lookup's twin after every call.
TEST(LookupSearch, SharedSearchMatchesTheScanOverRandomSequencesBitForBit) {
    std::mt19937_64 rng(20261219);
    for (const OneAxisCase& c : kOneAxisCases) {
        const std::vector<double> edges = EdgeInputs(c.axis);
        LookupTable a, b, full;
        BuildTable(a, c.values, {{c.axis.breakpoints, c.axis.count}});
        BuildTable(b, c.values, {{c.axis.breakpoints, c.axis.count}});
        BuildTable(full, c.values, {{c.axis.breakpoints, c.axis.count}});
        Literal la(c.values, {{c.axis.breakpoints, c.axis.count}});
        Literal lb = la;
        for (int i = 0; i < 400000; ++i) {
            const double x = RandomInput(rng, c.axis, edges);
            // Now and then only the second table sees an input, so the histories part.
            if (rng() % 8 == 0) {
                const double y = RandomInput(rng, c.axis, edges);
                const double got = kestrum::Lookup1(b, c.axis, y);
                ASSERT_TRUE(SameBits(got, lb.lookup(&y))) << c.name << " step " << i;
            }
            const AxisHit hit = FindOnAxis(c.axis, x, a.bracket_indices[0][0]);
            const double ra = a.lookup1(hit, x);
            const double rb = b.lookup1(hit, x);
            ASSERT_TRUE(SameBits(ra, la.lookup(&x))) << c.name << " step " << i << " x " << x;
            ASSERT_TRUE(SameBitsWithNaN(ra, full.lookup(&x))) << c.name << " step " << i;
            ASSERT_TRUE(SameBits(rb, lb.lookup(&x))) << c.name << " step " << i << " x " << x;
            ASSERT_TRUE(SameMemory(a, la)) << c.name << " step " << i << " x " << x;
            ASSERT_TRUE(SameMemory(b, lb)) << c.name << " step " << i << " x " << x;
        }
        a.release();
        b.release();
        full.release();
    }
}

TEST(LookupSearch, SharedSearchOnTheGridMatchesTheScanOverRandomSequencesBitForBit) {
    std::mt19937_64 rng(7);
    const std::vector<double> alpha_edges = EdgeInputs(kAlpha);
    const std::vector<double> beta_edges = EdgeInputs(kBeta);
    const double* values = ad::kSideBeta.data();
    LookupTable t, u, full;
    for (LookupTable* table : {&t, &u, &full})
        BuildTable(*table, values,
                   {{kAlpha.breakpoints, kAlpha.count}, {kBeta.breakpoints, kBeta.count}});
    Literal lt(values, {{kAlpha.breakpoints, kAlpha.count}, {kBeta.breakpoints, kBeta.count}});
    Literal lu = lt;
    for (int i = 0; i < 600000; ++i) {
        const double in[2] = {RandomInput(rng, kAlpha, alpha_edges),
                              RandomInput(rng, kBeta, beta_edges)};
        if (rng() % 8 == 0) {
            const double other[2] = {RandomInput(rng, kAlpha, alpha_edges),
                                     RandomInput(rng, kBeta, beta_edges)};
            ASSERT_TRUE(SameBits(u.lookup(other), lu.lookup(other))) << "step " << i;
        }
        const AxisHit ha = FindOnAxis(kAlpha, in[0], t.bracket_indices[0][0]);
        const AxisHit hb = FindOnAxis(kBeta, in[1], t.bracket_indices[1][0]);
        const double got = t.lookup2(ha, hb, in);
        ASSERT_TRUE(SameBits(got, lt.lookup(in))) << "step " << i;
        ASSERT_TRUE(SameBitsWithNaN(got, full.lookup(in))) << "step " << i;
        ASSERT_TRUE(SameBits(u.lookup2(ha, hb, in), lu.lookup(in))) << "step " << i;
        ASSERT_TRUE(SameMemory(t, lt)) << "step " << i;
        ASSERT_TRUE(SameMemory(u, lu)) << "step " << i;
    }
    t.release();
    u.release();
    full.release();
}

// The groups the plug-in looks up together (every table of one axis, or of the grid, at one
// input, one search shared): two or three tables, one of which now and then sees an input
// of its own, so that the histories part. Now and then the group is handed a hit for
// another input, or is said not to fit, so that the fallbacks run too. Every table must
// stay the literal lookup's twin after every call.
TEST(LookupSearch, GroupLookupsMatchTheScanOverRandomSequencesBitForBit) {
    std::mt19937_64 rng(1219);
    for (const OneAxisCase& c : kOneAxisCases) {
        const std::vector<double> edges = EdgeInputs(c.axis);
        LookupTable a, b;
        BuildTable(a, c.values, {{c.axis.breakpoints, c.axis.count}});
        BuildTable(b, c.values, {{c.axis.breakpoints, c.axis.count}});
        Literal la(c.values, {{c.axis.breakpoints, c.axis.count}});
        Literal lb = la;
        double ra = 0.0, rb = 0.0;
        const auto group = [&](auto&& f) {
            f(a, ra);
            f(b, rb);
        };
        const bool fits = kestrum::OneAxisGroupFits(c.axis, group);
        ASSERT_TRUE(fits) << c.name;
        for (int i = 0; i < 300000; ++i) {
            const double x = RandomInput(rng, c.axis, edges);
            if (rng() % 8 == 0) {
                const double y = RandomInput(rng, c.axis, edges);
                ASSERT_TRUE(SameBits(kestrum::Lookup1(b, c.axis, y), lb.lookup(&y)))
                    << c.name << " step " << i;
            }
            const std::uint64_t mode = rng() % 8;
            const double searched = mode == 0 ? RandomInput(rng, c.axis, edges) : x;
            const AxisHit hit = FindOnAxis(c.axis, searched, mode == 1 ? b.hint(0) : a.hint(0));
            kestrum::LookupOneAxisGroup(c.axis, fits && mode != 2, hit, x, group);
            ASSERT_TRUE(SameBits(ra, la.lookup(&x))) << c.name << " step " << i << " x " << x;
            ASSERT_TRUE(SameBits(rb, lb.lookup(&x))) << c.name << " step " << i << " x " << x;
            ASSERT_TRUE(SameMemory(a, la)) << c.name << " step " << i << " x " << x;
            ASSERT_TRUE(SameMemory(b, lb)) << c.name << " step " << i << " x " << x;
        }
        a.release();
        b.release();
    }
}

TEST(LookupSearch, GroupLookupsOnTheGridMatchTheScanOverRandomSequencesBitForBit) {
    std::mt19937_64 rng(75);
    const std::vector<double> alpha_edges = EdgeInputs(kAlpha);
    const std::vector<double> beta_edges = EdgeInputs(kBeta);
    const double* values[3] = {ad::kSideBeta.data(), ad::kYawBeta.data(), ad::kRollBeta.data()};
    LookupTable t[3];
    std::vector<Literal> lit;
    for (int k = 0; k < 3; ++k) {
        BuildTable(t[k], values[k],
                   {{kAlpha.breakpoints, kAlpha.count}, {kBeta.breakpoints, kBeta.count}});
        lit.emplace_back(values[k], std::vector<std::pair<const double*, std::int32_t>>{
                                        {kAlpha.breakpoints, kAlpha.count},
                                        {kBeta.breakpoints, kBeta.count}});
    }
    double r[3] = {};
    const auto group = [&](auto&& f) {
        for (int k = 0; k < 3; ++k) f(t[k], r[k]);
    };
    const bool fits = kestrum::TwoAxisGroupFits(kAlpha, kBeta, group);
    ASSERT_TRUE(fits);
    for (int i = 0; i < 400000; ++i) {
        const double in[2] = {RandomInput(rng, kAlpha, alpha_edges),
                              RandomInput(rng, kBeta, beta_edges)};
        if (rng() % 8 == 0) {
            const double other[2] = {RandomInput(rng, kAlpha, alpha_edges),
                                     RandomInput(rng, kBeta, beta_edges)};
            ASSERT_TRUE(SameBits(t[2].lookup(other), lit[2].lookup(other))) << "step " << i;
        }
        const std::uint64_t mode = rng() % 8;
        const double searched = mode == 0 ? RandomInput(rng, kBeta, beta_edges) : in[1];
        const AxisHit ha = FindOnAxis(kAlpha, in[0], t[mode == 1 ? 2 : 0].hint(0));
        const AxisHit hb = FindOnAxis(kBeta, searched, t[0].hint(1));
        kestrum::LookupTwoAxisGroup(kAlpha, kBeta, fits && mode != 2, ha, hb, in, group);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(SameBits(r[k], lit[k].lookup(in))) << "table " << k << " step " << i;
            ASSERT_TRUE(SameMemory(t[k], lit[k])) << "table " << k << " step " << i;
        }
    }
    for (LookupTable& table : t) table.release();
}

// The same for a group whose values are also held as rows: five tables (an odd number, so
// that both the paired and the single blend run), results side by side.
TEST(LookupSearch, GroupLookupsFromRowsMatchTheScanOverRandomSequencesBitForBit) {
    constexpr std::size_t kTables = 5;
    constexpr std::size_t kCount = static_cast<std::size_t>(ad::kAlphaCount);
    std::mt19937_64 rng(4021);
    const std::vector<double> edges = EdgeInputs(kAlpha);
    const double* values[kTables] = {ad::kDragAlpha.data(), ad::kLiftAlpha.data(),
                                     ad::kPitchAlpha.data(), ad::kAxialQ.data(),
                                     ad::kDownQ.data()};
    LookupTable t[kTables];
    std::vector<Literal> lit;
    for (std::size_t k = 0; k < kTables; ++k) {
        BuildTable(t[k], values[k], {{kAlpha.breakpoints, kAlpha.count}});
        lit.emplace_back(values[k], std::vector<std::pair<const double*, std::int32_t>>{
                                        {kAlpha.breakpoints, kAlpha.count}});
    }
    std::array<double, kTables> r{};
    const auto group = [&](auto&& f) {
        for (std::size_t k = 0; k < kTables; ++k) f(t[k], r[k]);
    };
    kestrum::GroupRows<kTables, kCount> rows;
    const bool fits = kestrum::OneAxisGroupFits(kAlpha, group) && rows.Build(group);
    ASSERT_TRUE(fits);
    for (int i = 0; i < 300000; ++i) {
        const double x = RandomInput(rng, kAlpha, edges);
        if (rng() % 8 == 0) {
            const double y = RandomInput(rng, kAlpha, edges);
            ASSERT_TRUE(SameBits(kestrum::Lookup1(t[4], kAlpha, y), lit[4].lookup(&y)))
                << "step " << i;
        }
        const std::uint64_t mode = rng() % 8;
        const double searched = mode == 0 ? RandomInput(rng, kAlpha, edges) : x;
        const AxisHit hit = FindOnAxis(kAlpha, searched, t[mode == 1 ? 4 : 0].hint(0));
        kestrum::LookupOneAxisGroupRows(kAlpha, fits && mode != 2, rows, hit, x, r, group);
        for (std::size_t k = 0; k < kTables; ++k) {
            ASSERT_TRUE(SameBits(r[k], lit[k].lookup(&x))) << "table " << k << " step " << i;
            ASSERT_TRUE(SameMemory(t[k], lit[k])) << "table " << k << " step " << i;
        }
    }
    for (LookupTable& table : t) table.release();
}

// Rows are built only from a group of exactly their number of one-axis tables of their
// number of breakpoints, and hold each table's values in the group's order.
TEST(LookupSearch, RowsAreBuiltOnlyFromAGroupOfTheirShape) {
    constexpr std::size_t kCount = static_cast<std::size_t>(ad::kAlphaCount);
    LookupTable drag, lift, shorter, grid;
    BuildTable(drag, ad::kDragAlpha.data(), {{kAlpha.breakpoints, kAlpha.count}});
    BuildTable(lift, ad::kLiftAlpha.data(), {{kAlpha.breakpoints, kAlpha.count}});
    BuildTable(shorter, ad::kDragAlpha.data(), {{kAlpha.breakpoints, kAlpha.count - 1}});
    BuildTable(grid, ad::kSideBeta.data(),
               {{kAlpha.breakpoints, kAlpha.count}, {kBeta.breakpoints, kBeta.count}});
    const auto of = [](std::initializer_list<LookupTable*> tables) {
        return [tables](auto&& f) {
            double r = 0.0;
            for (LookupTable* x : tables) f(*x, r);
        };
    };
    kestrum::GroupRows<2, kCount> rows;
    ASSERT_TRUE(rows.Build(of({&drag, &lift})));
    for (std::size_t j = 0; j < kCount; ++j) {
        EXPECT_EQ(rows.rows[j][0], ad::kDragAlpha[j]) << j;
        EXPECT_EQ(rows.rows[j][1], ad::kLiftAlpha[j]) << j;
    }
    EXPECT_FALSE(rows.Build(of({&drag})));
    EXPECT_FALSE(rows.Build(of({&drag, &lift, &drag})));
    EXPECT_FALSE(rows.Build(of({&drag, &shorter})));
    EXPECT_FALSE(rows.Build(of({&grid, &drag})));
    for (LookupTable* x : {&drag, &lift, &shorter, &grid}) x->release();
}

// A group fits only if every table has exactly its axes: the same breakpoint arrays, the
// same counts, in order.
TEST(LookupSearch, AGroupFitsOnlyTablesOfItsAxes) {
    LookupTable alpha, beta, shorter, grid, swapped;
    BuildTable(alpha, ad::kDragAlpha.data(), {{kAlpha.breakpoints, kAlpha.count}});
    BuildTable(beta, ad::kDragAlpha.data(), {{kBeta.breakpoints, kBeta.count}});
    BuildTable(shorter, ad::kDragAlpha.data(), {{kAlpha.breakpoints, kAlpha.count - 1}});
    BuildTable(grid, ad::kSideBeta.data(),
               {{kAlpha.breakpoints, kAlpha.count}, {kBeta.breakpoints, kBeta.count}});
    BuildTable(swapped, ad::kSideBeta.data(),
               {{kBeta.breakpoints, kBeta.count}, {kAlpha.breakpoints, kAlpha.count}});
    const auto of = [](LookupTable& x, LookupTable& y) {
        return [&x, &y](auto&& f) {
            double r = 0.0;
            f(x, r);
            f(y, r);
        };
    };
    EXPECT_TRUE(kestrum::OneAxisGroupFits(kAlpha, of(alpha, alpha)));
    EXPECT_FALSE(kestrum::OneAxisGroupFits(kAlpha, of(alpha, beta)));
    EXPECT_FALSE(kestrum::OneAxisGroupFits(kAlpha, of(shorter, alpha)));
    EXPECT_FALSE(kestrum::OneAxisGroupFits(kAlpha, of(alpha, grid)));
    EXPECT_TRUE(kestrum::TwoAxisGroupFits(kAlpha, kBeta, of(grid, grid)));
    EXPECT_FALSE(kestrum::TwoAxisGroupFits(kAlpha, kBeta, of(grid, swapped)));
    EXPECT_FALSE(kestrum::TwoAxisGroupFits(kAlpha, kBeta, of(alpha, grid)));
    for (LookupTable* x : {&alpha, &beta, &shorter, &grid, &swapped}) x->release();
}

// A hit found on another axis (or one of another length), or for another input (-0 is not
// +0), is not used: the table does its own full lookup.
TEST(LookupSearch, AHitFromAnotherAxisOrInputFallsBackToTheFullLookup) {
    LookupTable t;
    BuildTable(t, ad::kDragAlpha.data(), {{kAlpha.breakpoints, kAlpha.count}});
    Literal lit(ad::kDragAlpha.data(), {{kAlpha.breakpoints, kAlpha.count}});
    const AscendingAxis shorter{kAlpha.breakpoints, 5};
    for (double x : {12.0, 3.0, -20.0, 90.0, 33.0}) {
        EXPECT_TRUE(SameBits(t.lookup1(FindOnAxis(kBeta, x, 0), x), lit.lookup(&x))) << x;
        EXPECT_TRUE(SameBits(t.lookup1(FindOnAxis(shorter, x, 0), x), lit.lookup(&x))) << x;
        EXPECT_TRUE(SameMemory(t, lit)) << x;
        EXPECT_TRUE(SameBits(t.lookup1(FindOnAxis(kAlpha, x + 1.0, 0), x), lit.lookup(&x))) << x;
        EXPECT_TRUE(SameMemory(t, lit)) << x;
    }
    const double zero = 0.0, minus_zero = -0.0;
    EXPECT_TRUE(SameBitsWithNaN(t.lookup1(FindOnAxis(kAlpha, zero, 0), minus_zero),
                                lit.lookup(&minus_zero)));
    EXPECT_TRUE(SameMemory(t, lit));
    t.release();
}

namespace repeat {

// A table's whole state: what a lookup writes.
struct State {
    decltype(LookupTable::bracket_indices) brackets;
    decltype(LookupTable::bracket_values) bracket_values;
    std::vector<double> corners;
};
State Of(const LookupTable& t) { return {t.bracket_indices, t.bracket_values, t.corners}; }
::testing::AssertionResult Same(const State& a, const State& b) {
    if (a.brackets != b.brackets) return ::testing::AssertionFailure() << "bracket";
    for (std::size_t k = 0; k < a.bracket_values.size(); ++k)
        for (int e = 0; e < 2; ++e)
            if (!SameBitsWithNaN(a.bracket_values[k][e], b.bracket_values[k][e]))
                return ::testing::AssertionFailure() << "bracket value " << k << " " << e;
    for (std::size_t c = 0; c < a.corners.size(); ++c)
        if (!SameBitsWithNaN(a.corners[c], b.corners[c]))
            return ::testing::AssertionFailure() << "corner " << c;
    return ::testing::AssertionSuccess();
}

}  // namespace repeat

// The plug-in keeps a group of lookups' results while their inputs keep their bits. That
// stands for the lookups only if a lookup repeated with the input of the table's last one
// gives the same result and writes nothing new, whatever came before: every edge input after
// every edge input (in range, out of range, NaN), one axis and the grid, through the shared
// search and the full lookup.
TEST(LookupSearch, ALookupRepeatedWithTheLastInputGivesTheSameAndChangesNothing) {
    for (const OneAxisCase& c : kOneAxisCases) {
        const std::vector<double> edges = EdgeInputs(c.axis);
        LookupTable t;
        BuildTable(t, c.values, {{c.axis.breakpoints, c.axis.count}});
        for (double before : edges) {
            for (double x : edges) {
                kestrum::Lookup1(t, c.axis, before);
                const double first = kestrum::Lookup1(t, c.axis, x);
                const repeat::State after_first = repeat::Of(t);
                const double again = kestrum::Lookup1(t, c.axis, x);
                ASSERT_TRUE(SameBitsWithNaN(first, again)) << c.name << " x " << x;
                ASSERT_TRUE(repeat::Same(after_first, repeat::Of(t))) << c.name << " x " << x;
                ASSERT_TRUE(SameBitsWithNaN(t.lookup(&x), first)) << c.name << " x " << x;
                ASSERT_TRUE(repeat::Same(after_first, repeat::Of(t))) << c.name << " x " << x;
            }
        }
        t.release();
    }
    const std::vector<double> alpha_edges = EdgeInputs(kAlpha);
    const std::vector<double> beta_edges = EdgeInputs(kBeta);
    std::mt19937_64 rng(41);
    LookupTable t;
    BuildTable(t, ad::kSideBeta.data(),
               {{kAlpha.breakpoints, kAlpha.count}, {kBeta.breakpoints, kBeta.count}});
    for (int i = 0; i < 200000; ++i) {
        const double before[2] = {alpha_edges[rng() % alpha_edges.size()],
                                  beta_edges[rng() % beta_edges.size()]};
        const double in[2] = {RandomInput(rng, kAlpha, alpha_edges),
                              RandomInput(rng, kBeta, beta_edges)};
        t.lookup(before);
        const AxisHit ha = FindOnAxis(kAlpha, in[0], t.bracket_indices[0][0]);
        const AxisHit hb = FindOnAxis(kBeta, in[1], t.bracket_indices[1][0]);
        const double first = t.lookup2(ha, hb, in);
        const repeat::State after_first = repeat::Of(t);
        const AxisHit ha2 = FindOnAxis(kAlpha, in[0], t.bracket_indices[0][0]);
        const AxisHit hb2 = FindOnAxis(kBeta, in[1], t.bracket_indices[1][0]);
        ASSERT_TRUE(SameBitsWithNaN(t.lookup2(ha2, hb2, in), first)) << "step " << i;
        ASSERT_TRUE(repeat::Same(after_first, repeat::Of(t))) << "step " << i;
    }
    t.release();
}

}  // namespace
