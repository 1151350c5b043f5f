// Engine schedules against engine speed (percent), laid out like the data sheet's tables.
#pragma once

#include <cstdint>

namespace kestrum::engine_data {

// engine speed A             fuel flow (lb/h)
constexpr std::int32_t kSpeedACount = 13;
inline constexpr double kSpeedA[kSpeedACount] = {
    0, 20, 40, 55, 77, 83, 88, 91, 93, 95, 97, 100, 103};
inline constexpr double kFuelFlowLbH[kSpeedACount] = {
    0, 50, 200, 500, 1050, 1500, 2050, 2600, 3100, 3500, 4000, 4800, 5300};

// engine speed B             thrust (lbf)
constexpr std::int32_t kSpeedBCount = 17;
inline constexpr double kSpeedB[kSpeedBCount] = {
    0, 20, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 103};
inline constexpr double kThrustLbf[kSpeedBCount] = {
    0, 250, 500, 580, 700, 880, 1050, 1200, 1450, 1750, 2100, 2700, 3350, 4060, 4800, 5300,
    5527};

// engine speed C             pressure ratio, exhaust-gas temperature (deg C)
constexpr std::int32_t kSpeedCCount = 18;
inline constexpr double kSpeedC[kSpeedCCount] = {
    0, 55, 60, 65, 69, 75, 77, 81, 83, 85, 87, 88, 91, 93, 95, 97, 100, 103};
inline constexpr double kEpr[kSpeedCCount] = {
    0, 1.01, 1.05, 1.1, 1.16, 1.22, 1.23, 1.37, 1.44, 1.51, 1.58, 1.65, 1.81, 1.96, 2.1, 2.22,
    2.3, 2.35};
inline constexpr double kEgtC[kSpeedCCount] = {
    0, 276, 290, 300, 300, 320, 328, 360, 372, 400, 405, 417, 462, 498, 525, 556, 595, 600};

}  // namespace kestrum::engine_data
