// Side-force, yawing-moment and rolling-moment coefficients against angle of attack and
// sideslip. Each grid is written as the data sheet shows it, one row per angle of attack
// with one value per sideslip breakpoint; it is stored sideslip column by sideslip column.
#pragma once

#include "aero/data/aero_axes.h"
#include "aero/data/table_layout.h"

namespace kestrum::aero_data {

// side_beta: alpha (deg) | beta (deg) -30, -10, 0, 10, 30
inline constexpr double kSideBetaRows[kAlphaCount][1 + kBetaCount] = {
    {-20, 0.3768,  0.1153,  0.0091,  -0.133,  -0.399},
    {-15, 0.4059,  0.1372,   0.004, -0.1277,  -0.394},
    {-10, 0.4429,  0.1575,  0.0062,  -0.148,  -0.432},
    { -5,  0.555,  0.1845,  0.0012,  -0.206, -0.5782},
    {  0,  0.618,  0.1976,       0, -0.2172, -0.6438},
    {  5,  0.647,  0.1954,       0, -0.2247, -0.6588},
    { 10,   0.62,  0.1961,       0, -0.2226, -0.6426},
    { 15,   0.59,  0.1852,  0.0005, -0.2041, -0.6085},
    { 17,  0.563,  0.1661, -0.0103, -0.1882, -0.5851},
    { 25,  0.489,  0.1528, -0.0115, -0.1807, -0.5145},
    { 30,  0.361,  0.0786, -0.0141, -0.1494,  -0.433},
    { 40, 0.3625, -0.0097, -0.0845,  -0.192, -0.3087},
    { 50,  0.118,   0.068, -0.0186, -0.1694, -0.2194},
    { 70,  0.232,  0.0785, -0.0289, -0.1148,  -0.271},
    { 90,  0.309,  0.1101,  0.0012, -0.1056, -0.3035},
};
// This covers the angle-of-attack column only. The sideslip breakpoints appear just in the heading
// comment, so value columns out of the order -30, -10, 0, 10, 30 would still compile.
static_assert(ColumnIsAxis(kSideBetaRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");
// Flattened to 15 * 5 = 75 values. Angle of attack 0 is row 4 and sideslip 10 is column 3 counted
// without the breakpoints, so -0.2172 lands at 4 + 15 * 3 = 49. BuildAlphaBetaTable names the
// angle-of-attack axis first to match; a row-by-row array would have the same length and type, and
// so would compile but give wrong coefficients.
inline constexpr auto kSideBeta = FirstAxisFastest(kSideBetaRows);

// yaw_beta: alpha (deg) | beta (deg) -30, -10, 0, 10, 30
inline constexpr double kYawBetaRows[kAlphaCount][1 + kBetaCount] = {
    {-20, -0.0538, -0.0206,  0.0013,  0.0154,   0.049},
    {-15, -0.0562, -0.0249, -0.0001,  0.0237,  0.0552},
    {-10, -0.0672, -0.0303, -0.0006,  0.0296,  0.0668},
    { -5,   -0.09, -0.0364,       0,    0.04,  0.0935},
    {  0, -0.1052, -0.0407,       0,   0.042,  0.1061},
    {  5, -0.1068, -0.0409,       0,  0.0427,  0.1085},
    { 10, -0.0981, -0.0416,       0,  0.0427,  0.0995},
    { 15, -0.0221, -0.0204,       0,  0.0205,  0.0231},
    { 17, -0.0153, -0.0057,  0.0021,  0.0027,  0.0105},
    { 25, -0.0125, -0.0037,  0.0053,  0.0061,   0.015},
    { 30, -0.0302, -0.0089, -0.0002,  0.0021,  0.0368},
    { 40,  0.0171,   0.036, -0.0146, -0.0586, -0.0056},
    { 50,  0.0351,  0.0159, -0.0095, -0.0643, -0.0141},
    { 70,  0.0257,  0.0036, -0.0039,  -0.002, -0.0267},
    { 90,  0.0283,   0.006,  0.0009, -0.0039, -0.0154},
};
// Each grid repeats the breakpoint column and needs its own check, because the three tables share
// one search on each axis.
static_assert(ColumnIsAxis(kYawBetaRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");
// Both signs of sideslip are written out because the data is not exactly antisymmetric: at 17
// degrees the value at zero sideslip is 0.0021, and -10 and 10 give -0.0057 and 0.0027. Mirroring
// one half would lose this.
inline constexpr auto kYawBeta = FirstAxisFastest(kYawBetaRows);

// roll_beta: alpha (deg) | beta (deg) -30, -10, 0, 10, 30
inline constexpr double kRollBetaRows[kAlphaCount][1 + kBetaCount] = {
    {-20, -0.0138, -0.0249,  0.0005,  0.0156,   0.024},
    {-15, -0.0116,  -0.012,  0.0002,    0.01,  0.0135},
    {-10, -0.0099,  -0.011,  0.0001,  0.0099,  0.0111},
    { -5, -0.0086, -0.0182,       0,  0.0187,  0.0096},
    {  0,  0.0156,  0.0184,       0, -0.0183, -0.0155},
    {  5,  0.0312,  0.0083,       0, -0.0085, -0.0316},
    { 10,  0.0058,  0.0086,       0, -0.0084, -0.0053},
    { 15,  0.0051,  0.0082,       0, -0.0081, -0.0055},
    { 17,  0.1057,  0.1025, -0.0015, -0.1028, -0.1052},
    { 25,  0.0882,  0.0898,  0.0004, -0.0805, -0.0884},
    { 30,  0.0422,  0.0466, -0.0009, -0.0446, -0.0401},
    { 40,  0.0392,  0.0321, -0.0011, -0.0377, -0.0344},
    { 50,  0.0541,  0.0454,  0.0057, -0.0415, -0.0602},
    { 70,   0.065,  0.1232, -0.0083, -0.1233, -0.0651},
    { 90,  0.0691,  0.0195,  -0.008, -0.1164,  -0.066},
};
// A new angle-of-attack breakpoint must be added to this grid, the other two and every other table
// on the axis, since kAlphaCount sizes them all.
static_assert(ColumnIsAxis(kRollBetaRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");
// The sideslip is clamped to -30 to 30 before the lookup, so the outer columns also serve larger
// angles: at 17 degrees angle of attack, a sideslip of 45 reads -0.1052, stored at 8 + 15 * 4 =
// 68.
inline constexpr auto kRollBeta = FirstAxisFastest(kRollBetaRows);

}  // namespace kestrum::aero_data
