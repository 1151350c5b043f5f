// Tail lift and drag coefficients (referred to the tail area) against tail angle, written
// from 0 to 180 degrees. Lift is odd in the tail angle and drag even, so the stored tables,
// 73 values from -180 to 180 degrees, take their negative halves from these rows.
#pragma once

#include "aero/data/aero_axes.h"
#include "aero/data/table_layout.h"

namespace kestrum::aero_data {

constexpr std::int32_t kTailHalfCount = (kTailAngleCount + 1) / 2;

// tail angle (deg) | tail_lift | tail_drag
inline constexpr double kTailRows[kTailHalfCount][3] = {
    {  0,     0,    0},
    {  5,  0.52, 0.01},
    { 10,  0.82,  0.1},
    { 15,  0.71, 0.18},
    { 20,  0.78, 0.28},
    { 25,  0.89,  0.4},
    { 30,     1, 0.56},
    { 35,  1.08, 0.75},
    { 40,  1.11, 0.93},
    { 45,  1.11, 1.11},
    { 50,  1.08, 1.26},
    { 55,  1.01, 1.38},
    { 60,   0.9,  1.5},
    { 65,  0.77,  1.6},
    { 70,  0.62, 1.67},
    { 75,  0.49, 1.71},
    { 80,  0.34, 1.75},
    { 85,   0.2, 1.77},
    { 90,  0.04, 1.78},
    { 95,  -0.1, 1.78},
    {100, -0.26, 1.76},
    {105,  -0.4, 1.72},
    {110, -0.53, 1.67},
    {115, -0.67, 1.59},
    {120, -0.76, 1.48},
    {125, -0.85, 1.35},
    {130, -0.92, 1.23},
    {135, -0.97, 1.07},
    {140, -0.99, 0.91},
    {145, -0.95, 0.74},
    {150, -0.87, 0.56},
    {155, -0.75, 0.41},
    {160, -0.68, 0.27},
    {165,  -0.7, 0.18},
    {170, -0.81,  0.1},
    {175,  -0.6, 0.03},
    {180,     0,    0},
};

inline constexpr auto kTailLift = Mirrored(kTailRows, 1, Parity::kOdd);
inline constexpr auto kTailDrag = Mirrored(kTailRows, 2, Parity::kEven);
static_assert(SameValues(Mirrored(kTailRows, 0, Parity::kOdd), kTailAngleDeg),
              "rows follow the upper half of the tail-angle axis");

}  // namespace kestrum::aero_data
