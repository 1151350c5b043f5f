// A table of doubles on strictly ascending breakpoint axes, read by multilinear
// interpolation. The table refers to its breakpoints and values (constant arrays built into
// the library) and owns only its working storage, allocated once by prepare().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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
    // (x - lo) / (hi - lo), the same for every table that takes this bracket.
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
inline AxisHit FindOnAxis(const AscendingAxis& axis, double x, std::int32_t hint) {
    const double* b = axis.breakpoints;
    const std::int32_t last = axis.count - 1;
    AxisHit hit{x, b, axis.count, false, {0, 0}, {0.0, 0.0}, 0.0};
    // The negated form is also false for NaN.
    if (!(x >= b[0] && x <= b[last])) return hit;
    std::int32_t j = hint < 0 ? 0 : (hint > last - 1 ? last - 1 : hint);
    if (x <= b[j + 1]) {
        while (j > 0 && x <= b[j]) --j;
    } else {
        do ++j; while (x > b[j + 1]);
    }
    hit.moved = true;
    if (x == b[j])
        hit.bracket = {j, j};
    else if (x == b[j + 1])
        hit.bracket = {j + 1, j + 1};
    else
        hit.bracket = {j, j + 1};
    hit.ends = {b[hit.bracket[0]], b[hit.bracket[1]]};
    hit.weight = (x - hit.ends[0]) / (hit.ends[1] - hit.ends[0]);
    return hit;
}

struct LookupTable {
    std::vector<std::int32_t> corner_index;  // scratch, one entry per axis
    std::vector<double> corners;             // the 2^N corner values of the current cell
    // Per axis, the breakpoints below and above the last bracketed input, and their
    // indices. This is the table's memory: an input outside an axis's range, or NaN, keeps
    // the axis's last bracket. A fresh table starts on the first segment of every axis.
    std::vector<std::array<double, 2>> bracket_values;
    std::vector<std::array<std::int32_t, 2>> bracket_indices;
    std::int32_t axis_count = 0;
    std::vector<std::int32_t> counts;   // breakpoints per axis
    std::vector<const double*> axes;    // each axis's breakpoint array
    const double* values = nullptr;     // first axis varying fastest

    // Allocates the storage for axis_count axes; counts and axes are stored afterwards.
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
        // In range: the table takes the hit's bracket, and with it the hit's weight.
        bracket_indices[0] = h.bracket;
        bracket_values[0] = h.ends;
        double* v = corners.data();
        v[0] = values[h.bracket[0]];
        v[1] = values[h.bracket[1]];
        return h.ends[0] == h.ends[1] ? v[0] : h.weight * v[1] + (1.0 - h.weight) * v[0];
    }
    double lookup2(const AxisHit& first, const AxisHit& second, const double* inputs);
    // lookup1 where the input kept the table's own bracket (or the hit is not for it).
    double lookup1_kept(const AxisHit& hit, double x);
    // Frees everything the table owns; harmless when repeated.
    void release();
};

// Builds a table in the fixed order: set N and the values, prepare, store the axes.
void BuildTable(LookupTable& table, const double* values,
                std::initializer_list<std::pair<const double*, std::int32_t>> axes);

// One-axis convenience lookup.
inline double Lookup1(LookupTable& table, double x) { return table.lookup(&x); }

// The same on a checked axis, the search starting from the table's own bracket.
inline double Lookup1(LookupTable& table, const AscendingAxis& axis, double x) {
    return table.lookup1(FindOnAxis(axis, x, table.bracket_indices[0][0]), x);
}

}  // namespace kestrum
