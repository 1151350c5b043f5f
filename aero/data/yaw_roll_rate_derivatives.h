// Side force, yawing and rolling moment per unit of kb * r and of kb * p, against angle of
// attack.
#pragma once

#include "aero/data/aero_axes.h"
#include "aero/data/table_layout.h"

namespace kestrum::aero_data {

// alpha (deg) | side_r | side_p | yaw_r | yaw_p | roll_r | roll_p
inline constexpr double kYawRollRateRows[kAlphaCount][7] = {
    {-20,    1.44, 0.0333, -0.517, -0.0006,  -0.155,  -0.366},
    {-15,    1.44, 0.0333, -0.517, -0.0006,  -0.155,  -0.366},
    {-10,    1.44, 0.0333, -0.517, -0.0006,  -0.155,  -0.366},
    { -5,    1.05, -0.177, -0.461,  0.0424,  -0.201,  -0.377},
    {  0,   0.981, 0.0055, -0.414, -0.0075, -0.0224,  -0.345},
    {  5,   0.939, 0.0679, -0.397, -0.0214,  -0.098,  -0.434},
    { 10,   0.999,   0.31, -0.373, -0.0544,  -0.205,  -0.408},
    { 15,   0.981,  0.234, -0.313, -0.0997,   -0.22,  -0.308},
    { 17,   0.819,  0.344, -0.028, -0.1726,  -0.239,  -0.189},
    { 25,   0.483,  0.362, -0.182, -0.1621,  -0.237,  -0.194},
    { 30,    0.59,  0.611,  -0.72,  0.1184,   -0.28,  -0.117},
    { 40,  -0.493,  0.298,  -1.02, -0.1671,  -0.447, -0.0568},
    { 50,   -1.21,  0.971, -0.541,   0.437,  -0.068, -0.0218},
    { 70, -0.0259,  0.451,  -0.28,  -0.111,  0.0529,  -0.213},
    { 90,   0.193, -0.261, -0.131,  0.0559, -0.0183,  -0.203},
};
// Column 0 serves this check alone: the arrays extracted below carry no angles, so a row out of
// step with kAlphaDeg would pair coefficients with the wrong angle. The spacing is uneven (15, 17,
// 25), so an angle can't be worked out from its row number.
static_assert(ColumnIsAxis(kYawRollRateRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");

// Columns are picked by position, with the angle as 0, so reordering the table means renumbering
// here. Row 8 (17 deg), for example, gives 0.819 here and -0.028 in kYawR.
inline constexpr auto kSideR = Column(kYawRollRateRows, 1);
inline constexpr auto kSideP = Column(kYawRollRateRows, 2);
inline constexpr auto kYawR = Column(kYawRollRateRows, 3);
inline constexpr auto kYawP = Column(kYawRollRateRows, 4);
inline constexpr auto kRollR = Column(kYawRollRateRows, 5);
// Negative in every row, as is kYawR.
inline constexpr auto kRollP = Column(kYawRollRateRows, 6);

}  // namespace kestrum::aero_data
