// A table of doubles on strictly ascending breakpoint axes, read by multilinear
// interpolation. The table refers to its breakpoints and values (constant arrays built into
// the library) and owns only its working storage, allocated once by prepare().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kestrum {

// A breakpoint axis known to be strictly ascending: made only by CheckedAxis, whose check
// runs at compile time wherever the result initialises a constexpr variable.
struct AscendingAxis {
    const double* breakpoints;
    std::int32_t count;
};

template <std::size_t N>
constexpr bool StrictlyAscending(const double (&b)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (!(b[i - 1] < b[i])) return false;
    return N >= 2;
}

// Use as `constexpr AscendingAxis k = CheckedAxis(array);`: an axis that is not strictly
// ascending does not compile (the throw is not a constant expression).
template <std::size_t N>
constexpr AscendingAxis CheckedAxis(const double (&b)[N]) {
    return StrictlyAscending(b) ? AscendingAxis{b, static_cast<std::int32_t>(N)}
                                : throw "a lookup axis must be strictly ascending";
}

// Step 1 of a lookup for one axis and one input, done once and shared by every table on
// that axis that looks up the same input. `moved` is false for an input outside the axis or
// NaN: each table then keeps the bracket it holds.
struct AxisHit {
    double x;  // the input searched for
    const double* axis;
    std::int32_t count;
    bool moved;
    std::array<std::int32_t, 2> bracket;
    // When moved: the breakpoints at the bracket's ends and the weight of the upper end,
    // (x - lo) / (hi - lo), the same for every table that takes this bracket (0 for an
    // exact hit, whose equal ends take no weight).
    std::array<double, 2> ends;
    double weight;
};

// The very same double (so +0 and -0 differ, which the weight can tell apart).
inline bool SameInput(double a, double b) {
    std::uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ua == ub;
}

// The bracket the scan from the first segment selects, found by walking from segment
// `hint` (any value; a table's stored lower index is a good one). On a strictly ascending
// axis the scan's result depends on x alone, and its segment is the first j with
// x <= b[j+1], so the walk from any start reaches the same one.
[[gnu::always_inline]] inline AxisHit FindOnAxis(const AscendingAxis& axis, double x,
                                                std::int32_t hint) {
    const double* b = axis.breakpoints;
    const std::int32_t last = axis.count - 1;
    // The negated form is also false for NaN.
    if (!(x >= b[0] && x <= b[last]))
        return AxisHit{x, b, axis.count, false, {0, 0}, {0.0, 0.0}, 0.0};
    // A stored lower index lies in [0, last]: one test in the usual case.
    std::int32_t j = hint;
    if (static_cast<std::uint32_t>(hint) > static_cast<std::uint32_t>(last - 1))
        j = hint < 0 ? 0 : last - 1;
    // The walk ends on the first segment j with x <= b[j+1]: above it x > b[j], unless j = 0.
    // An input in the hinted segment, the usual case, ends it at once.
    double lo = b[j], hi = b[j + 1];
    if (!(x <= hi)) {
        do ++j; while (x > b[j + 1]);
        lo = b[j];
        hi = b[j + 1];
    } else if (x <= lo && j > 0) {
        do --j; while (j > 0 && x <= b[j]);
        lo = b[j];
        hi = b[j + 1];
    }
    // On that segment x == b[j] and x == b[j+1] cannot both hold, so their order is free.
    // An exact hit takes no weight (its ends are equal): 0 stands in.
    if (x == hi) return AxisHit{x, b, axis.count, true, {j + 1, j + 1}, {hi, hi}, 0.0};
    if (x == lo) return AxisHit{x, b, axis.count, true, {j, j}, {lo, lo}, 0.0};
    return AxisHit{x, b, axis.count, true, {j, j + 1}, {lo, hi}, (x - lo) / (hi - lo)};
}

// The most axes a table may have (this system uses one and two). The tables' bracket memory
// and their axes are held in the record itself, so that a lookup reaches them without
// following a pointer.
constexpr std::int32_t kMaxLookupAxes = 4;

struct LookupTable {
    // Scratch of the general shape (more than two axes): one entry per axis, and the 2^N
    // corner values of the current cell (the shapes of one and two axes hold their corners
    // in registers).
    std::vector<std::int32_t> corner_index;
    std::vector<double> corners;
    // Per axis, the breakpoints below and above the last bracketed input, and their
    // indices. This is the table's memory: an input outside an axis's range, or NaN, keeps
    // the axis's last bracket. A fresh table starts on the first segment of every axis.
    std::array<std::array<double, 2>, kMaxLookupAxes> bracket_values{};
    std::array<std::array<std::int32_t, 2>, kMaxLookupAxes> bracket_indices{};
    std::int32_t axis_count = 0;
    std::array<std::int32_t, kMaxLookupAxes> counts{};   // breakpoints per axis
    std::array<const double*, kMaxLookupAxes> axes{};    // each axis's breakpoint array
    const double* values = nullptr;                      // first axis varying fastest

    // Readies the table for axis_count axes (1 .. kMaxLookupAxes): a fresh bracket memory
    // and the scratch of the general shape; counts and axes are stored afterwards.
    void prepare();
    // inputs: one per axis, in axis order. Writes only the working storage.
    double lookup(const double* inputs);
    // The same lookups with step 1 already done by FindOnAxis on this table's axes: the same
    // result, the same stored bracket and working storage. A hit found on another axis,
    // or a table of another shape, takes the full lookup instead.
    double lookup1(const AxisHit& hit, double x) {
        // A copy, so that the stores below need not be assumed to change the hit.
        const AxisHit h = hit;
        if (!h.moved || !SameInput(h.x, x) || axis_count != 1 || axes[0] != h.axis ||
            counts[0] != h.count)
            return lookup1_kept(hit, x);
        take(h.bracket, h.ends, 0);
        const double v0 = values[h.bracket[0]];
        if (h.ends[0] == h.ends[1]) return v0;
        return h.weight * values[h.bracket[1]] + (1.0 - h.weight) * v0;
    }
    // Where a search on axis k starts: the segment that ends at the stored bracket's upper
    // end, the one the walk ends on again for an input in the same segment or on the same
    // breakpoint (an exact hit on b[j] is found on segment j - 1).
    std::int32_t hint(std::size_t k) const { return bracket_indices[k][1] - 1; }
    // Stores a moved hit's bracket and ends as axis k's bracket memory.
    void take(const std::array<std::int32_t, 2>& bracket, const std::array<double, 2>& ends,
              std::size_t k) {
        bracket_indices[k] = bracket;
        bracket_values[k] = ends;
    }
    double lookup2(const AxisHit& first, const AxisHit& second, const double* inputs);
    // lookup1 where the input kept the table's own bracket (or the hit is not for it).
    double lookup1_kept(const AxisHit& hit, double x);
    // Frees the scratch and forgets the axes and values; harmless when repeated.
    void release();
};

// A hit found on this axis for this very input.
inline bool IsHitFor(const AxisHit& h, const AscendingAxis& axis, double x) {
    return h.axis == axis.breakpoints && h.count == axis.count && SameInput(h.x, x);
}

// Lookups of tables that are always looked up together at the same inputs, one search per
// axis serving them all. `each(f)` calls f(table, result) for every table of the group, in
// a fixed order; written out as code and always inlined with the steps below, it lets every
// table's lookup compile to a handful of instructions on the table's own address. Whether every table is a table of exactly the group's axes is settled once,
// when the group's owner is made from built tables (whose axes never change afterwards),
// instead of on every lookup: OneAxisGroupFits / TwoAxisGroupFits. A group that does not fit
// looks each table up on its own. Under moved hits each table takes the hits' brackets and
// weights, the exact-hit tests and 1 - w are the same for all, and every result is the
// table's own lookup to the bit.
template <typename Each>
bool OneAxisGroupFits(const AscendingAxis& axis, Each&& each) {
    bool fit = true;
    each([&](const LookupTable& t, double&) {
        fit = fit && t.axis_count == 1 && t.axes[0] == axis.breakpoints &&
              t.counts[0] == axis.count;
    });
    return fit;
}

template <typename Each>
bool TwoAxisGroupFits(const AscendingAxis& first, const AscendingAxis& second, Each&& each) {
    bool fit = true;
    each([&](const LookupTable& t, double&) {
        fit = fit && t.axis_count == 2 && t.axes[0] == first.breakpoints &&
              t.counts[0] == first.count && t.axes[1] == second.breakpoints &&
              t.counts[1] == second.count;
    });
    return fit;
}

// Every table of a group that fits `axis` (fit) looked up at x, with step 1 already done by
// FindOnAxis on that axis.
template <typename Each>
[[gnu::always_inline]] inline void LookupOneAxisGroup(const AscendingAxis& axis, bool fit,
                                                     const AxisHit& h, double x, Each&& each) {
    if (!fit || !h.moved || !IsHitFor(h, axis, x)) {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            out = t.lookup1(h, x);
        });
        return;
    }
    // Copies, so that the stores of the results need not be assumed to change them.
    const std::array<std::int32_t, 2> bracket = h.bracket;
    const std::array<double, 2> ends = h.ends;
    const std::size_t lo = static_cast<std::size_t>(bracket[0]);
    const std::size_t hi = static_cast<std::size_t>(bracket[1]);
    if (ends[0] == ends[1]) {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            t.take(bracket, ends, 0);
            out = t.values[lo];
        });
        return;
    }
    const double w = h.weight;
    const double u = 1.0 - w;
    each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
        t.take(bracket, ends, 0);
        out = w * t.values[hi] + u * t.values[lo];
    });
}

// The values of a group of N one-axis tables of Count breakpoints, interleaved: row j holds
// the N tables' values at breakpoint j, in the group's order, so that the group's blend is
// one pass over two contiguous rows. A copy made once when the group's owner is built.
template <std::size_t N, std::size_t Count>
struct GroupRows {
    std::array<std::array<double, N>, Count> rows{};

    // Copies the values of the group's tables (each(f) in the group's order). False, and
    // nothing to be used, when a table is not a one-axis table of Count breakpoints or the
    // group has not N tables.
    template <typename Each>
    bool Build(Each&& each) {
        std::size_t k = 0;
        bool fit = true;
        each([&](const LookupTable& t, double&) {
            fit = fit && k < N && t.axis_count == 1 &&
                  t.counts[0] == static_cast<std::int32_t>(Count) && t.values != nullptr;
            if (fit)
                for (std::size_t j = 0; j < Count; ++j) rows[j][k] = t.values[j];
            ++k;
        });
        return fit && k == N;
    }
};

// out[k] = w * hi[k] + u * lo[k] for every k: the one-axis blend, two tables at a time where
// the compiler offers vectors of two doubles (an element-wise multiply and add round as the
// scalar ones do, so each result is the scalar expression's to the bit).
template <std::size_t N>
[[gnu::always_inline]] inline void BlendRows(const std::array<double, N>& lo,
                                             const std::array<double, N>& hi, double w,
                                             double u, std::array<double, N>& out) {
#if defined(__GNUC__)
    typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
    const Pair wv = {w, w};
    const Pair uv = {u, u};
    std::size_t k = 0;
#pragma GCC unroll 32
    for (; k + 2 <= N; k += 2) {
        Pair a, b;
        std::memcpy(&a, &hi[k], sizeof a);
        std::memcpy(&b, &lo[k], sizeof b);
        const Pair r = wv * a + uv * b;
        std::memcpy(&out[k], &r, sizeof r);
    }
    for (; k < N; ++k) out[k] = w * hi[k] + u * lo[k];
#else
    for (std::size_t k = 0; k < N; ++k) out[k] = w * hi[k] + u * lo[k];
#endif
}

// LookupOneAxisGroup for a group whose values are also held as rows (built from the same
// tables; rows_fit is what GroupRows::Build said): the tables take the bracket as before, and
// the results come from the rows into out (each(f) names out's elements in order).
template <std::size_t N, std::size_t Count, typename Each>
[[gnu::always_inline]] inline void LookupOneAxisGroupRows(const AscendingAxis& axis, bool fit,
                                                         const GroupRows<N, Count>& rows,
                                                         const AxisHit& h, double x,
                                                         std::array<double, N>& out,
                                                         Each&& each) {
    if (!fit || !h.moved || !IsHitFor(h, axis, x)) {
        LookupOneAxisGroup(axis, false, h, x, each);
        return;
    }
    const std::array<std::int32_t, 2> bracket = h.bracket;
    const std::array<double, 2> ends = h.ends;
    each([&](LookupTable& t, double&) __attribute__((always_inline)) {
        t.take(bracket, ends, 0);
    });
    const std::array<double, N>& lo = rows.rows[static_cast<std::size_t>(bracket[0])];
    if (ends[0] == ends[1]) {
        out = lo;
        return;
    }
    const double w = h.weight;
    BlendRows(lo, rows.rows[static_cast<std::size_t>(bracket[1])], w, 1.0 - w, out);
}

// The same for a group of two-axis tables (first axis fastest) at inputs (first, second).
template <typename Each>
[[gnu::always_inline]] inline void LookupTwoAxisGroup(const AscendingAxis& first,
                                                     const AscendingAxis& second, bool fit,
                                                     const AxisHit& ha, const AxisHit& hb,
                                                     const double (&inputs)[2], Each&& each) {
    if (!fit || !ha.moved || !hb.moved || !IsHitFor(ha, first, inputs[0]) ||
        !IsHitFor(hb, second, inputs[1])) {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            out = t.lookup2(ha, hb, inputs);
        });
        return;
    }
    const std::array<std::int32_t, 2> ia = ha.bracket, ib = hb.bracket;
    const std::array<double, 2> ea = ha.ends, eb = hb.ends;
    // Flat positions of the four corners, the same in every table of these axes.
    const std::size_t c0 = static_cast<std::size_t>(first.count);
    const std::size_t i0 = static_cast<std::size_t>(ia[0]);
    const std::size_t i1 = static_cast<std::size_t>(ia[1]);
    const std::size_t j0 = c0 * static_cast<std::size_t>(ib[0]);
    const std::size_t j1 = c0 * static_cast<std::size_t>(ib[1]);
    const bool exact_a = ea[0] == ea[1];
    const bool exact_b = eb[0] == eb[1];
    const double wa = ha.weight, ua = 1.0 - wa;
    const double wb = hb.weight, ub = 1.0 - wb;
    // One pass per kind of cell, so that no table tests the kind again. An exact hit on the
    // second axis takes the lower row unweighted: the upper one is not needed.
    const auto take = [&](LookupTable& t) __attribute__((always_inline)) {
        t.take(ia, ea, 0);
        t.take(ib, eb, 1);
    };
    if (exact_a && exact_b) {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            take(t);
            out = t.values[i0 + j0];
        });
    } else if (exact_b) {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            take(t);
            const double* v = t.values;
            out = wa * v[i1 + j0] + ua * v[i0 + j0];
        });
    } else if (exact_a) {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            take(t);
            const double* v = t.values;
            out = wb * v[i0 + j1] + ub * v[i0 + j0];
        });
    } else {
        each([&](LookupTable& t, double& out) __attribute__((always_inline)) {
            take(t);
            const double* v = t.values;
            const double lower = wa * v[i1 + j0] + ua * v[i0 + j0];
            const double upper = wa * v[i1 + j1] + ua * v[i0 + j1];
            out = wb * upper + ub * lower;
        });
    }
}

// Builds a table in the fixed order: set N and the values, prepare, store the axes. Each
// axis is its breakpoint array and its breakpoint count.
using TableAxis = std::pair<const double*, std::int32_t>;
template <std::size_t N>
void BuildTable(LookupTable& table, const double* values, const TableAxis (&axes)[N]) {
    static_assert(N >= 1 && N <= static_cast<std::size_t>(kMaxLookupAxes),
                  "a table has one to kMaxLookupAxes axes");
    table = LookupTable{};
    table.axis_count = static_cast<std::int32_t>(N);
    table.values = values;
    table.prepare();
    for (std::size_t k = 0; k < N; ++k) {
        table.counts[k] = axes[k].second;
        table.axes[k] = axes[k].first;
    }
}

// One-axis convenience lookup.
inline double Lookup1(LookupTable& table, double x) { return table.lookup(&x); }

// The same on a checked axis, the search starting from the table's own bracket.
inline double Lookup1(LookupTable& table, const AscendingAxis& axis, double x) {
    return table.lookup1(FindOnAxis(axis, x, table.hint(0)), x);
}

}  // namespace kestrum
