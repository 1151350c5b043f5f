// Drag, lift and wing-body pitching-moment coefficients against angle of attack.
#pragma once

#include "aero/data/aero_axes.h"
#include "aero/data/table_layout.h"

namespace kestrum::aero_data {

// alpha (deg) | drag_alpha | lift_alpha | pitch_alpha
inline constexpr double kAlphaCoefficientRows[kAlphaCount][4] = {
    {-20, 0.1233, -1.15, 0.0317},
    {-15, 0.1228,  -0.9, 0.0565},
    {-10, 0.1232, -0.55, 0.0835},
    { -5, 0.0604,  -0.2, 0.0954},
    {  0, 0.0265,  0.04,  0.105},
    {  5, 0.0836,  0.25,   0.34},
    { 10,   0.17,  0.58,   0.45},
    { 15, 0.3202,   0.9,    0.5},
    { 17, 0.5133,   0.6,   0.35},
    { 25,  0.759,   0.9, 0.5107},
    { 30, 0.9636,   1.1, 0.4241},
    { 40, 1.5882,     1, 0.8835},
    { 50, 1.9571, 1.426, 0.8526},
    { 70, 2.1275, 1.534, 1.0616},
    { 90, 2.0964,  0.94, 1.0584},
};
// The lookups find one position on the shared axis and use it for every table, so row 8 here has
// to be the 17 degree row, as kAlphaDeg[8] is.
static_assert(ColumnIsAxis(kAlphaCoefficientRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");

// Column 0 holds the breakpoints, so values start at column 1. BuildAeroForces scales this drag by
// up to 1.6 with Mach number: 0.5133 at 17 degrees becomes about 0.821 from Mach 0.85 up.
inline constexpr auto kDragAlpha = Column(kAlphaCoefficientRows, 1);
inline constexpr auto kLiftAlpha = Column(kAlphaCoefficientRows, 2);
// Enters Cm directly, without the rate factor kc that multiplies pitch_q.
inline constexpr auto kPitchAlpha = Column(kAlphaCoefficientRows, 3);

}  // namespace kestrum::aero_data
