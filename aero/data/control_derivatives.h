// Side force, yawing and rolling moment per unit of normalised roll surface (aileron) and
// yaw surface (rudder), against angle of attack.
#pragma once

#include "aero/data/aero_axes.h"
#include "aero/data/table_layout.h"

namespace kestrum::aero_data {

// alpha (deg) | side_aileron | yaw_aileron | roll_aileron | side_rudder | yaw_rudder | roll_rudder
inline constexpr double kControlRows[kAlphaCount][7] = {
    {-20,  0.0281, -0.0076, -0.0211,  0.0945, -0.0468,  0.0216},
    {-15,  0.0197, -0.0099, -0.0311,   0.094, -0.0485,  0.0192},
    {-10,  0.0222, -0.0097, -0.0325,  0.0931, -0.0482,  0.0187},
    { -5,  0.0164, -0.0109, -0.0352,  0.0827, -0.0447,  0.0153},
    {  0,  0.0197, -0.0094, -0.0352,  0.0821, -0.0445,  0.0145},
    {  5,  0.0214, -0.0091, -0.0357,  0.0849, -0.0444,  0.0138},
    { 10,  0.0229,  -0.008, -0.0351,  0.0796, -0.0441,  0.0135},
    { 15,  0.0237, -0.0065, -0.0252,  0.0849, -0.0455,  0.0134},
    { 17,  0.0028,  0.0032, -0.0036,  0.0783, -0.0444,  0.0139},
    { 25,  0.0026,  0.0048, -0.0034,  0.0879,  -0.048,  0.0145},
    { 30,  0.0002,  0.0063, -0.0006,   0.093, -0.0496,  0.0128},
    { 40,  -0.084, -0.0102, -0.0095, -0.0096, -0.0474,   0.003},
    { 50, -0.0598,  0.0035, -0.0069,  0.0065, -0.0176,  0.0033},
    { 70, -0.0497, -0.0006, -0.0088, -0.0228, -0.0054, -0.0005},
    { 90, -0.0048,  0.0134,  0.0012,  0.0064, -0.0015,  0.0008},
};
// Only the breakpoint column is checked. Two value columns exchanged in the rows would still
// compile, so the column numbers below must follow the order in the heading above the rows.
static_assert(ColumnIsAxis(kControlRows, 0, kAlphaDeg),
              "rows follow the angle-of-attack axis");

// Multiplied by aileron_norm and added to CY, so this is the coefficient at full deflection, 1.
inline constexpr auto kSideAileron = Column(kControlRows, 1);
// Changes sign past the stall: -0.0065 at 15 degrees, 0.0032 at 17.
inline constexpr auto kYawAileron = Column(kControlRows, 2);
// Falls from -0.0252 at 15 degrees to -0.0036 at 17, so the ailerons lose most of their rolling
// moment there.
inline constexpr auto kRollAileron = Column(kControlRows, 3);
inline constexpr auto kSideRudder = Column(kControlRows, 4);
// Negative at every breakpoint. BuildAeroForces negates Cn when it fills the moment, so positive
// rudder contributes a positive moment about the upward axis.
inline constexpr auto kYawRudder = Column(kControlRows, 5);
inline constexpr auto kRollRudder = Column(kControlRows, 6);

}  // namespace kestrum::aero_data
