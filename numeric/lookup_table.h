// A table of doubles on strictly ascending breakpoint axes, read by multilinear
// interpolation. The table refers to its breakpoints and values (constant arrays built into
// the library) and owns only its working storage, allocated once by prepare().
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kestrum {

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
    // Frees everything the table owns; harmless when repeated.
    void release();
};

// Builds a table in the fixed order: set N and the values, prepare, store the axes.
void BuildTable(LookupTable& table, const double* values,
                std::initializer_list<std::pair<const double*, std::int32_t>> axes);

// One-axis convenience lookup.
inline double Lookup1(LookupTable& table, double x) { return table.lookup(&x); }

}  // namespace kestrum
