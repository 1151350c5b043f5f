// The breakpoint axes of the aerodynamic tables, in degrees. Each exists once; the tables
// that use it share it.
#pragma once

#include <cstdint>

namespace kestrum::aero_data {

// Angle of attack: first axis of all 21 tables except the two tail tables.
constexpr std::int32_t kAlphaCount = 15;
inline constexpr double kAlphaDeg[kAlphaCount] = {
    -20, -15, -10, -5, 0, 5, 10, 15, 17, 25, 30, 40, 50, 70, 90};

// Sideslip: second axis of side_beta, yaw_beta and roll_beta.
constexpr std::int32_t kBetaCount = 5;
inline constexpr double kBetaDeg[kBetaCount] = {-30, -10, 0, 10, 30};

// Tail angle: -180 to 180 in steps of 5, for tail_lift and tail_drag.
constexpr std::int32_t kTailAngleCount = 73;
inline constexpr double kTailAngleDeg[kTailAngleCount] = {
    -180, -175, -170, -165, -160, -155, -150, -145, -140, -135, -130, -125, -120,
    -115, -110, -105, -100,  -95,  -90,  -85,  -80,  -75,  -70,  -65,  -60,  -55,
     -50,  -45,  -40,  -35,  -30,  -25,  -20,  -15,  -10,   -5,    0,    5,   10,
      15,   20,   25,   30,   35,   40,   45,   50,   55,   60,   65,   70,   75,
      80,   85,   90,   95,  100,  105,  110,  115,  120,  125,  130,  135,  140,
     145,  150,  155,  160,  165,  170,  175,  180};

}  // namespace kestrum::aero_data
