// The lookup rules: exact hits, interpolation, the corner order of a two-axis grid, and the
// bracket memory that out-of-range and NaN inputs fall back on.
#include "numeric/lookup_table.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using kestrum::BuildTable;
using kestrum::Lookup1;
using kestrum::LookupTable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An uneven axis with values that are no straight line, so a wrong segment shows.
constexpr double kAxis[] = {-10, 0, 5, 17, 40};
constexpr double kValues[] = {3, -1, 4, 1.5, 9};

// The angle-of-attack and sideslip grid, each value its own flat position, so any mix-up of
// corners or of the axis order gives a different number.
constexpr double kAlpha[] = {-20, -15, -10, -5, 0, 5, 10, 15, 17, 25, 30, 40, 50, 70, 90};
constexpr double kBeta[] = {-30, -10, 0, 10, 30};
double g_grid[75];

struct OneAxis : ::testing::Test {
    LookupTable t;
    OneAxis() { BuildTable(t, kValues, {{kAxis, 5}}); }
    ~OneAxis() override { t.release(); }
};

struct Grid : ::testing::Test {
    LookupTable t;
    Grid() {
        for (int i = 0; i < 75; ++i) g_grid[i] = i;
        BuildTable(t, g_grid, {{kAlpha, 15}, {kBeta, 5}});
    }
    ~Grid() override { t.release(); }
    double At(double a, double b) {
        const double in[2] = {a, b};
        return t.lookup(in);
    }
};

TEST_F(OneAxis, ExactHitsReturnTheStoredValueIncludingBothEnds) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Lookup1(t, kAxis[i]), kValues[i]) << kAxis[i];
    // In reverse too: the scan restarts at the first segment every time.
    for (int i = 4; i >= 0; --i) EXPECT_EQ(Lookup1(t, kAxis[i]), kValues[i]) << kAxis[i];
}

TEST_F(OneAxis, InterpolatesLinearlyInsideASegment) {
    EXPECT_DOUBLE_EQ(Lookup1(t, -5.0), 1.0);         // halfway: the mean
    EXPECT_DOUBLE_EQ(Lookup1(t, 2.5), 1.5);
    EXPECT_DOUBLE_EQ(Lookup1(t, 8.0), 4.0 - 2.5 * 3.0 / 12.0);
    EXPECT_DOUBLE_EQ(Lookup1(t, 28.5), 1.5 + 7.5 * 11.5 / 23.0);
}

TEST_F(OneAxis, OutOfRangeExtrapolatesAlongTheLastBracketedSegment) {
    Lookup1(t, 2.5);  // segment [0, 5]: slope 1 per degree
    EXPECT_DOUBLE_EQ(Lookup1(t, 50.0), -1.0 + 50.0);
    EXPECT_DOUBLE_EQ(Lookup1(t, -20.0), -1.0 - 20.0);
    Lookup1(t, 30.0);  // segment [17, 40]
    EXPECT_DOUBLE_EQ(Lookup1(t, 50.0), 1.5 + 33.0 * 7.5 / 23.0);
}

TEST_F(OneAxis, AfterAnExactHitOutOfRangeAndNaNReturnThatBreakpointsValue) {
    Lookup1(t, 5.0);
    EXPECT_EQ(Lookup1(t, 1000.0), 4.0);
    EXPECT_EQ(Lookup1(t, -1000.0), 4.0);
    EXPECT_EQ(Lookup1(t, kNaN), 4.0);
    EXPECT_EQ(Lookup1(t, std::numeric_limits<double>::infinity()), 4.0);
    Lookup1(t, 40.0);  // the last breakpoint
    EXPECT_EQ(Lookup1(t, 41.0), 9.0);
}

TEST_F(OneAxis, NaNInsideAKeptSegmentGivesNaNAndKeepsTheSegment) {
    Lookup1(t, 10.0);  // segment [5, 17]
    EXPECT_TRUE(std::isnan(Lookup1(t, kNaN)));
    EXPECT_DOUBLE_EQ(Lookup1(t, 100.0), 4.0 + 95.0 * -2.5 / 12.0);
}

TEST_F(OneAxis, AFreshTableStartsOnTheFirstSegment) {
    // Before any in-range input the bracket is (b0, b1) = (-10, 0): slope -0.4.
    EXPECT_DOUBLE_EQ(Lookup1(t, 60.0), 3.0 + 70.0 * -0.4);
}

TEST(LookupTableGrid, FreshTwoAxisTableStartsOnTheFirstCellOfBothAxes) {
    for (int i = 0; i < 75; ++i) g_grid[i] = i;
    LookupTable t;
    BuildTable(t, g_grid, {{kAlpha, 15}, {kBeta, 5}});
    // Cell (-20..-15) x (-30..-10): value = i + 15 j, i.e. 0.2 per degree of alpha and
    // 0.75 per degree of sideslip from the corner (-20, -30).
    const double in[2] = {100.0, -50.0};
    EXPECT_DOUBLE_EQ(t.lookup(in), 120.0 * 0.2 + -20.0 * 0.75);
    t.release();
}

TEST_F(Grid, CornersFollowTheFirstAxisFastestLayout) {
    EXPECT_EQ(At(-20, -30), 0.0);
    EXPECT_EQ(At(90, 30), 74.0);
    EXPECT_EQ(At(-20, 30), 60.0);
    EXPECT_EQ(At(90, -30), 14.0);
    EXPECT_EQ(At(17, 0), 8.0 + 15.0 * 2.0);
}

TEST_F(Grid, InterpolatesBilinearlyAndExactHitsTakeNoWeight) {
    // Midway in alpha between 17 (i 8) and 25 (i 9), a quarter of the way from 10 to 30.
    EXPECT_DOUBLE_EQ(At(21, 15), 8.5 + 15.0 * 3.25);
    // Exact on alpha, between sideslip breakpoints.
    EXPECT_DOUBLE_EQ(At(0, 5), 4.0 + 15.0 * 2.5);
}

TEST_F(Grid, EachAxisKeepsItsOwnBracket) {
    At(2.5, 0.0);  // alpha segment [0, 5], sideslip exact at 0
    // Sideslip out of range keeps its exact hit; alpha extrapolates along [0, 5].
    EXPECT_DOUBLE_EQ(At(95.0, 45.0), 4.0 + 95.0 / 5.0 + 30.0);
    EXPECT_DOUBLE_EQ(At(7.5, kNaN), 5.5 + 30.0);
    EXPECT_TRUE(std::isnan(At(kNaN, 20.0)));  // alpha kept on [5, 10], weighted by NaN
    EXPECT_DOUBLE_EQ(At(10.0, 20.0), 6.0 + 15.0 * 3.5);
}

TEST(LookupTableThreeAxes, InterpolatesAndKeepsBracketsLikeTheSmallerShapes) {
    // v = i + 10 j + 100 k on axes whose breakpoint values are their indices times a scale:
    // a function linear along every axis, so trilinear interpolation reproduces it.
    constexpr double kX[] = {0, 1, 2, 3};
    constexpr double kY[] = {0, 2, 4};
    constexpr double kZ[] = {0, 5};
    double v[4 * 3 * 2];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) v[i + 4 * j + 12 * k] = i + 10.0 * j + 100.0 * k;
    LookupTable t;
    BuildTable(t, v, {{kX, 4}, {kY, 3}, {kZ, 2}});
    EXPECT_EQ(t.corners.size(), 8u);
    const double corner[3] = {3, 4, 5};
    EXPECT_EQ(t.lookup(corner), 3 + 20.0 + 100.0);
    const double inside[3] = {1.5, 3.0, 1.0};
    EXPECT_DOUBLE_EQ(t.lookup(inside), 1.5 + 15.0 + 20.0);
    // Out of range on the first axis, NaN on the last: the first extrapolates along
    // [1, 2], the last keeps its segment [0, 5] and so gives NaN.
    const double outside[3] = {10.0, 2.0, kNaN};
    EXPECT_TRUE(std::isnan(t.lookup(outside)));
    const double back[3] = {10.0, 2.0, 0.0};
    EXPECT_DOUBLE_EQ(t.lookup(back), 10.0 + 10.0);
    t.release();
}

TEST(LookupTableRelease, IsHarmlessTwiceAndFreesTheWorkingStorage) {
    LookupTable t;
    BuildTable(t, kValues, {{kAxis, 5}});
    EXPECT_EQ(Lookup1(t, 0.0), -1.0);
    t.release();
    t.release();
    EXPECT_TRUE(t.corners.empty() && t.corners.capacity() == 0);
    EXPECT_TRUE(t.corner_index.empty() && t.corner_index.capacity() == 0);
    EXPECT_EQ(t.axis_count, 0);
    EXPECT_EQ(t.axes[0], nullptr);
    EXPECT_EQ(t.counts[0], 0);
    EXPECT_EQ(t.values, nullptr);
}

TEST(LookupTablePrepare, SizesTheWorkingStorageForTheAxisCount) {
    LookupTable t;
    BuildTable(t, g_grid, {{kAlpha, 15}, {kBeta, 5}});
    EXPECT_EQ(t.corners.size(), 4u);
    EXPECT_EQ(t.corner_index.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const std::array<std::int32_t, 2> first_segment = {0, 1};
        EXPECT_EQ(t.bracket_indices[k], first_segment) << k;
    }
    EXPECT_EQ(t.counts[1], 5);
    EXPECT_EQ(t.axes[1], kBeta);
    const double* storage = t.corners.data();
    const double in[2] = {3.0, 3.0};
    t.lookup(in);
    EXPECT_EQ(t.corners.data(), storage);  // a lookup reuses what prepare allocated
    t.release();
}

}  // namespace
