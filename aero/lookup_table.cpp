#include "aero/lookup_table.h"

#include <cstddef>

namespace kestrum {

void LookupTable::prepare() {
    const std::size_t n = static_cast<std::size_t>(axis_count);
    counts.assign(n, 0);
    axes.assign(n, nullptr);
    corners.assign(std::size_t{1} << n, 0.0);
    bracket_values.assign(n, {0.0, 0.0});
    bracket_indices.assign(n, {0, 1});
    corner_index.assign(n, 0);
}

double LookupTable::lookup(const double* inputs) {
    const int n = axis_count;
    // 1. Bracket search: a linear scan from the first segment; out-of-range and NaN inputs
    //    keep the stored bracket.
    for (int k = 0; k < n; ++k) {
        const double x = inputs[k];
        const double* b = axes[static_cast<std::size_t>(k)];
        const int count = counts[static_cast<std::size_t>(k)];
        if (x < b[0] || x > b[count - 1]) continue;
        auto& bracket = bracket_indices[static_cast<std::size_t>(k)];
        for (int j = 0; j + 1 < count; ++j) {
            if (x == b[j]) { bracket = {j, j}; break; }
            if (x == b[j + 1]) { bracket = {j + 1, j + 1}; break; }
            if (b[j] < x && x < b[j + 1]) { bracket = {j, j + 1}; break; }
        }
    }
    // 2. Bracket values of every axis.
    for (int k = 0; k < n; ++k) {
        const auto& idx = bracket_indices[static_cast<std::size_t>(k)];
        const double* b = axes[static_cast<std::size_t>(k)];
        bracket_values[static_cast<std::size_t>(k)] = {b[idx[0]], b[idx[1]]};
    }
    // 3. Corners: bit k of c picks the upper bracket index on axis k.
    const int corner_count = 1 << n;
    for (int c = 0; c < corner_count; ++c) {
        std::size_t flat = 0;
        std::size_t stride = 1;
        for (int k = 0; k < n; ++k) {
            const auto& idx = bracket_indices[static_cast<std::size_t>(k)];
            const int i = ((c >> k) & 1) ? idx[1] : idx[0];
            corner_index[static_cast<std::size_t>(k)] = i;
            flat += static_cast<std::size_t>(i) * stride;
            stride *= static_cast<std::size_t>(counts[static_cast<std::size_t>(k)]);
        }
        corners[static_cast<std::size_t>(c)] = values[flat];
    }
    // 4. Reduce one axis at a time, axis 0 first, in place (entry i reads 2i and 2i+1 >= i).
    //    The weight comes from the raw input, so outside the bracket this extrapolates
    //    along the kept segment; an exact hit (equal ends) takes the value unweighted.
    int remaining = corner_count;
    for (int k = 0; k < n; ++k) {
        const auto& bv = bracket_values[static_cast<std::size_t>(k)];
        const double lo = bv[0];
        const double hi = bv[1];
        remaining /= 2;
        for (int i = 0; i < remaining; ++i) {
            const double v0 = corners[static_cast<std::size_t>(2 * i)];
            const double v1 = corners[static_cast<std::size_t>(2 * i + 1)];
            if (lo == hi) {
                corners[static_cast<std::size_t>(i)] = v0;
            } else {
                const double w = (inputs[k] - lo) / (hi - lo);
                corners[static_cast<std::size_t>(i)] = w * v1 + (1.0 - w) * v0;
            }
        }
    }
    return corners[0];
}

void LookupTable::release() {
    std::vector<std::int32_t>().swap(corner_index);
    std::vector<double>().swap(corners);
    std::vector<std::array<double, 2>>().swap(bracket_values);
    std::vector<std::array<std::int32_t, 2>>().swap(bracket_indices);
    std::vector<std::int32_t>().swap(counts);
    std::vector<const double*>().swap(axes);
}

void BuildTable(LookupTable& table, const double* values,
                std::initializer_list<std::pair<const double*, std::int32_t>> axes) {
    table = LookupTable{};
    table.axis_count = static_cast<std::int32_t>(axes.size());
    table.values = values;
    table.prepare();
    std::size_t k = 0;
    for (const auto& axis : axes) {
        table.counts[k] = axis.second;
        table.axes[k] = axis.first;
        ++k;
    }
}

}  // namespace kestrum
