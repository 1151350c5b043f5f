// Compile-time rearrangement of the data files' rows into the flat value arrays the lookup
// tables read. The data files keep the rows of the data sheet (one breakpoint per line, its
// value in each table beside it); these helpers cut them into one array per table, with
// the first axis varying fastest.
#pragma once

#include <array>
#include <cstddef>

namespace kestrum::aero_data {

// Column `col` of a row table: one value per row, in row order.
template <std::size_t Rows, std::size_t Cols>
constexpr std::array<double, Rows> Column(const double (&rows)[Rows][Cols], std::size_t col) {
    std::array<double, Rows> out{};
    for (std::size_t i = 0; i < Rows; ++i) out[i] = rows[i][col];
    return out;
}

// True when column `col` of the rows is exactly the axis: a data row typed against the
// wrong breakpoint fails to compile.
template <std::size_t Rows, std::size_t Cols>
constexpr bool ColumnIsAxis(const double (&rows)[Rows][Cols], std::size_t col,
                            const double (&axis)[Rows]) {
    for (std::size_t i = 0; i < Rows; ++i)
        if (rows[i][col] != axis[i]) return false;
    return true;
}

template <std::size_t N>
constexpr bool SameValues(const std::array<double, N>& a, const double (&b)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A grid written as rows of the first axis, each row its breakpoint followed by one value
// per breakpoint of the second axis, stored second-axis column by column: the value at
// (i, j) lands at flat position i + Rows * j.
template <std::size_t Rows, std::size_t Cols>
constexpr std::array<double, Rows*(Cols - 1)> FirstAxisFastest(
    const double (&rows)[Rows][Cols]) {
    std::array<double, Rows*(Cols - 1)> out{};
    for (std::size_t j = 0; j + 1 < Cols; ++j)
        for (std::size_t i = 0; i < Rows; ++i) out[i + Rows * j] = rows[i][j + 1];
    return out;
}

// A table over an axis symmetric about 0, written from 0 upward (row i at breakpoint
// number Rows - 1 + i of the full axis). The lower half mirrors the upper one: an odd
// table negates (0.0 - v, so the ends stay +0 rather than -0), an even one repeats.
enum class Parity { kOdd, kEven };
template <std::size_t Rows, std::size_t Cols>
constexpr std::array<double, 2 * Rows - 1> Mirrored(const double (&half)[Rows][Cols],
                                                    std::size_t col, Parity parity) {
    std::array<double, 2 * Rows - 1> out{};
    const std::size_t mid = Rows - 1;
    for (std::size_t i = 0; i < Rows; ++i) {
        const double v = half[i][col];
        out[mid + i] = v;
        out[mid - i] = parity == Parity::kOdd ? 0.0 - v : v;
    }
    return out;
}

}  // namespace kestrum::aero_data
