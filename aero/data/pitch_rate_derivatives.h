// Axial, downward and pitching-moment increments per unit of kc * q, against angle of
// attack.
#pragma once

#include "aero/data/aero_axes.h"
#include "aero/data/table_layout.h"

namespace kestrum::aero_data {

// alpha (deg) | axial_q | down_q | pitch_q
inline constexpr double kPitchRateRows[kAlphaCount][4] = {
    {-20, 0.953, -23.9, -27.04},
    {-15, 0.953, -23.9, -27.04},
    {-10, 0.953, -23.9, -27.04},
    { -5,  1.55, -29.5, -26.02},
    {  0,   1.9, -29.5,    -34},
    {  5,  2.46, -30.5, -26.05},
    { 10,  2.92, -31.3, -26.02},
    { 15,   3.3, -30.1,    -12},
    { 17,  2.76, -27.7,   -7.8},
    { 25,  2.05, -28.2,  -9.43},
    { 30,   1.5,   -29,    -14},
    { 40,  1.83, -38.3,  -32.2},
    { 50,  1.33, -32.3,  -35.4},
    { 70,  3.43, -27.3, -25.02},
    { 90, 0.273, -2.16, -17.04},
};
static_assert(ColumnIsAxis(kPitchRateRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");

inline constexpr auto kAxialQ = Column(kPitchRateRows, 1);
inline constexpr auto kDownQ = Column(kPitchRateRows, 2);
inline constexpr auto kPitchQ = Column(kPitchRateRows, 3);

}  // namespace kestrum::aero_data
