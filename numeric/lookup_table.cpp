#include "numeric/lookup_table.h"

#include <cmath>
#include <cstddef>

namespace kestrum {

namespace {

// Step 1 for one axis: a linear scan that always starts at the first segment. Out-of-range
// and NaN inputs keep the stored bracket. The segment tests (x == b[j], x == b[j+1],
// b[j] < x < b[j+1]) first hold at the first j with x <= b[j+1]: every earlier b[j+1] was
// passed because x was above it. So x == b[j] can only hold there at j = 0.
void Bracket(double x, const double* b, std::int32_t count,
             std::array<std::int32_t, 2>& bracket) {
    if (x < b[0] || x > b[count - 1] || std::isnan(x)) return;
    std::int32_t j = 0;
    while (x > b[j + 1]) ++j;
    if (x == b[j])
        bracket = {j, j};
    else if (x == b[j + 1])
        bracket = {j + 1, j + 1};
    else
        bracket = {j, j + 1};
}

// The weight of the upper end: from the raw input, so outside the bracket the blend
// extrapolates along the kept segment.
double Weight(double x, const std::array<double, 2>& bracket) {
    return (x - bracket[0]) / (bracket[1] - bracket[0]);
}

// One reduction of step 4: an exact hit (equal ends) takes the lower value unweighted.
double Blend(double v0, double v1, double w, const std::array<double, 2>& bracket) {
    return bracket[0] == bracket[1] ? v0 : w * v1 + (1.0 - w) * v0;
}

}  // namespace


void LookupTable::prepare() {
    const std::size_t n = static_cast<std::size_t>(axis_count);
    counts.fill(0);
    axes.fill(nullptr);
    bracket_values.fill({0.0, 0.0});
    bracket_indices.fill({0, 1});  // a fresh table starts on the first segment
    corners.assign(std::size_t{1} << n, 0.0);
    corner_index.assign(n, 0);
}

double LookupTable::lookup(const double* inputs) {
    const std::size_t n = static_cast<std::size_t>(axis_count);
    // 1-2. Bracket search, then the bracket values of every axis, in range or not.
    for (std::size_t k = 0; k < n; ++k) {
        const double* b = axes[k];
        std::array<std::int32_t, 2>& idx = bracket_indices[k];
        Bracket(inputs[k], b, counts[k], idx);
        bracket_values[k] = {b[idx[0]], b[idx[1]]};
    }
    // 3-4 for the two shapes this system uses, written out on corners held in registers;
    // the general form below gives the same corners and the same arithmetic.
    if (n == 1) {
        const std::array<std::int32_t, 2>& i = bracket_indices[0];
        const std::array<double, 2>& bv = bracket_values[0];
        return Blend(values[i[0]], values[i[1]], Weight(inputs[0], bv), bv);
    }
    if (n == 2) {
        const std::array<std::int32_t, 2>& i = bracket_indices[0];
        const std::array<std::int32_t, 2>& j = bracket_indices[1];
        const std::ptrdiff_t c0 = counts[0];
        const double v0 = values[i[0] + c0 * j[0]];
        const double v1 = values[i[1] + c0 * j[0]];
        const double v2 = values[i[0] + c0 * j[1]];
        const double v3 = values[i[1] + c0 * j[1]];
        const std::array<double, 2>& a = bracket_values[0];
        const double wa = Weight(inputs[0], a);
        const double lower = Blend(v0, v1, wa, a);
        const double upper = Blend(v2, v3, wa, a);
        const std::array<double, 2>& bb = bracket_values[1];
        return Blend(lower, upper, Weight(inputs[1], bb), bb);
    }
    double* v = corners.data();
    // 3. Corners: bit k of c picks the upper bracket index on axis k; the value sits at
    //    i0 + c0 i1 + c0 c1 i2 + ...
    const std::size_t corner_count = std::size_t{1} << n;
    for (std::size_t c = 0; c < corner_count; ++c) {
        std::size_t flat = 0;
        std::size_t stride = 1;
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t i = bracket_indices[k][(c >> k) & 1];
            corner_index[k] = i;
            flat += static_cast<std::size_t>(i) * stride;
            stride *= static_cast<std::size_t>(counts[k]);
        }
        v[c] = values[flat];
    }
    // 4. Reduce one axis at a time, axis 0 first, in place (entry i reads 2i and 2i+1 >= i).
    std::size_t remaining = corner_count;
    for (std::size_t k = 0; k < n; ++k) {
        const std::array<double, 2>& bv = bracket_values[k];
        const double w = Weight(inputs[k], bv);
        remaining /= 2;
        for (std::size_t i = 0; i < remaining; ++i) v[i] = Blend(v[2 * i], v[2 * i + 1], w, bv);
    }
    return v[0];
}

double LookupTable::lookup1_kept(const AxisHit& hit, double x) {
    if (axis_count != 1 || axes[0] != hit.axis || counts[0] != hit.count ||
        !SameInput(hit.x, x))
        return lookup(&x);
    std::array<std::int32_t, 2>& i = bracket_indices[0];
    if (hit.moved) i = hit.bracket;
    std::array<double, 2>& bv = bracket_values[0];
    bv = {hit.axis[i[0]], hit.axis[i[1]]};
    return Blend(values[i[0]], values[i[1]], Weight(x, bv), bv);
}

double LookupTable::lookup2(const AxisHit& first, const AxisHit& second, const double* inputs) {
    if (axis_count != 2 || axes[0] != first.axis || axes[1] != second.axis ||
        counts[0] != first.count || counts[1] != second.count ||
        !SameInput(first.x, inputs[0]) || !SameInput(second.x, inputs[1]))
        return lookup(inputs);
    std::array<std::int32_t, 2>& i = bracket_indices[0];
    std::array<std::int32_t, 2>& j = bracket_indices[1];
    std::array<double, 2>& a = bracket_values[0];
    std::array<double, 2>& bb = bracket_values[1];
    if (first.moved) {
        i = first.bracket;
        a = first.ends;
    } else {
        a = {first.axis[i[0]], first.axis[i[1]]};
    }
    if (second.moved) {
        j = second.bracket;
        bb = second.ends;
    } else {
        bb = {second.axis[j[0]], second.axis[j[1]]};
    }
    const std::ptrdiff_t c0 = counts[0];
    const double v0 = values[i[0] + c0 * j[0]];
    const double v1 = values[i[1] + c0 * j[0]];
    const double v2 = values[i[0] + c0 * j[1]];
    const double v3 = values[i[1] + c0 * j[1]];
    const double wa = first.moved ? first.weight : Weight(inputs[0], a);
    const double lower = Blend(v0, v1, wa, a);
    const double upper = Blend(v2, v3, wa, a);
    const double wb = second.moved ? second.weight : Weight(inputs[1], bb);
    return Blend(lower, upper, wb, bb);
}

void LookupTable::release() {
    std::vector<std::int32_t>().swap(corner_index);
    std::vector<double>().swap(corners);
    axis_count = 0;
    counts.fill(0);
    axes.fill(nullptr);
    values = nullptr;
}

}  // namespace kestrum
