// Unit test of the start table on the process-wide records: every field a start writes gets
// its value, and every field it leaves (a dash in the table) keeps whatever it held.
#include <cmath>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "frame/aircraft.h"
#include "frame/start_conditions.h"

namespace {

using kestrum::Aircraft;
using kestrum::StartCondition;

// Stands for a dash in the table. NaN works as the marker because no start is expected to write
// it, whereas 0 is a genuine expected value in many rows. It compares unequal even to itself, so
// it has to be recognised with std::isnan.
constexpr double kUntouched = std::numeric_limits<double>::quiet_NaN();
constexpr double kSomething = 0.37;  // what an untouched field holds before the start

// One field of the aircraft with its expected values. The two function pointers hide the field's
// own type behind double, so flags, integers, floats and doubles can share one table and one loop.
struct Row {
    const char* field;
    void (*write)(Aircraft&, double);
    double (*read)(const Aircraft&);
    // Indexed by the numeric value of StartCondition, so the order here has to match the order of
    // the enumerators.
    double value[3];  // in air, ground hot, cold
};

// Builds a Row from a member path. The path is pasted after "a.", so nested members and array
// elements work alike, and its text becomes the name shown in a failure. The lambdas capture
// nothing, which is what lets them convert to plain function pointers. The write casts to the
// field's own type, so a value may be rounded or truncated on the way in; the read widens whatever
// was really stored.
#define ROW(expr, in_air, ground_hot, cold)                                                 \
    Row {                                                                                   \
        #expr,                                                                              \
            [](Aircraft& a, double v) {                                                     \
                using T = std::remove_reference_t<decltype(a.expr)>;                        \
                a.expr = static_cast<T>(v);                                                 \
            },                                                                              \
            [](const Aircraft& a) { return static_cast<double>(a.expr); }, {               \
            in_air, ground_hot, cold                                                        \
        }                                                                                   \
    }

// Three tenths of standard sea-level pressure, about 30397.5 Pa. It is kept as a product because
// the comparison is exact and a rounded literal could differ in the last bit.
constexpr double kBleedPa = 101325.0 * 0.3;
constexpr double X = kUntouched;

// Only fields with a row are checked, so a field added to a start needs a row here, and a field
// that a start must leave alone needs one with X. Values are compared exactly after widening to
// double: 0.6f and 0.2f keep their suffix because 0.6f widened is not equal to 0.6. The ground hot
// throttle of 0 holds only while approach_idle is false; the separate test below covers the other
// case.
const Row kStartTable[] = {
    //  field                                   in air   ground hot  cold
    ROW(gear.launch_bar_switch,                 0,       0,          0),
    ROW(gear.common_position,                   0,       1,          1),
    ROW(gear.gear_handle,                       0,       1,          1),
    ROW(gear.steering_command,                  0,       0,          0),
    ROW(gear.steering_angle_command,            0,       0,          0),
    ROW(gear.steering_angle,                    0,       0,          0),
    ROW(gear.flag45_switch,                     0,       0,          0),
    ROW(gear.emergency_handle,                  0,       0,          0),
    ROW(gear.parking_brake,                     0,       0,          0),
    ROW(gear.launch_bar.current,                0,       0,          0),
    ROW(gear.launch_bar_position,               0,       0,          0),
    ROW(gear.nose.position,                     0,       1,          1),
    ROW(gear.left.position,                     0,       1,          1),
    ROW(gear.right.position,                    0,       1,          1),
    ROW(gear.left.brake_command,                0,       0,          0),
    ROW(gear.right.brake_command,               0,       0,          0),
    ROW(gear.launch_bar.target,                 X,       X,          X),
    ROW(gear.steering_high_gain,                X,       X,          X),
    ROW(gear.steering_launch_bar,               X,       X,          X),
    ROW(positioner.actuator.current,            0,       0,          0),
    ROW(positioner.position,                    0,       0,          0),
    ROW(positioner.positioner_switch,           0,       0,          0),
    ROW(positioner.actuator.target,             X,       X,          X),
    ROW(damage_canopy.canopy.target,            0,       0,          0.9),
    ROW(damage_canopy.canopy.current,           0,       0,          0.9),
    ROW(damage_canopy.canopy_switch,            0,       0,          1),
    ROW(controls.pitch.trim_deg,                X,       3.5,        X),
    ROW(controls.pitch.input,                   X,       X,          X),
    ROW(controls.roll.trim,                     X,       X,          X),
    ROW(controls.roll.input,                    X,       X,          X),
    ROW(controls.yaw.rudder_trim,               X,       X,          X),
    ROW(controls.speed_brake.switch_position,   X,       X,          X),
    ROW(controls.flaps.lever,                   0,       0,          0),
    ROW(controls.flaps.mode,                    1,       1,          1),
    ROW(electrical.battery1_charge,             100,     100,        100),
    ROW(electrical.battery2_charge,             100,     100,        100),
    ROW(electrical.battery1_switch,             1,       1,          0),
    ROW(electrical.battery2_switch,             1,       1,          0),
    ROW(electrical.generator_switch,            1,       1,          0),
    ROW(electrical.bus_powered,                 1,       1,          0),
    ROW(electrical.generator_online,            1,       1,          0),
    ROW(electrical.essential_bus,               1,       1,          0),
    ROW(electrical.generator_bus,               1,       1,          0),
    ROW(electrical.bus_voltage,                 X,       X,          X),
    ROW(electrical.battery1_voltage,            X,       X,          X),
    ROW(electrical.generator_voltage,           X,       X,          X),
    ROW(engine.core.n1,                         100,     100,        0),
    ROW(engine.core.speed,                      88,      57,         0),
    ROW(engine.core.throttle,                   90,      0,          X),
    ROW(engine.core.engine_switch,              0.5,     0.5,        0),
    ROW(engine.core.fuel_cutoff,                0,       0,          1),
    ROW(engine.core.throttle_lever,             0.6f,    0.2f,       0),
    ROW(engine.starter.target,                  0,       0,          0),
    ROW(engine.starter.speed,                   0,       0,          0),
    ROW(engine.starter.ready,                   0,       0,          0),
    ROW(engine.starter.engaged,                 0,       0,          0),
    ROW(engine.quadrant.state,                  3,       3,          0),
    ROW(engine.core.light_off_temperature,      0,       0,          0),
    ROW(engine.core.egt_c,                      300,     300,        20),
    ROW(engine.starter.starter_and_fan,         0,       0,          0),
    ROW(engine.starter.timer_s,                 X,       X,          X),
    ROW(engine.core.speed_target,               X,       X,          X),
    ROW(engine.core.ignition_boost,             X,       X,          X),
    ROW(engine.core.fuel_flow_kgps,             X,       X,          X),
    ROW(hydraulics.pressure1,                   3000,    3000,       0),
    ROW(hydraulics.pressure2,                   3000,    3000,       0),
    ROW(hydraulics.pressure3,                   3000,    3000,       2800),
    ROW(hydraulics.pressure4,                   X,       X,          X),
    ROW(hydraulics.pump_pressure,               X,       X,          X),
    ROW(hydraulics.turbine_phase,               X,       X,          X),
    ROW(hydraulics.turbine_deployment,          0,       0,          0),
    ROW(hydraulics.turbine_speed,               0,       0,          0),
    ROW(hydraulics.low_engine_speed_latch,      0,       0,          0),
    ROW(hydraulics.deploy_request,              0,       0,          0),
    ROW(hydraulics.turbine_hold_latch,          0,       0,          0),
    ROW(lights.settings[0],                     X,       X,          X),
    ROW(lights.settings[1],                     0,       0,          0),
    ROW(lights.settings[2],                     0,       0,          0),
    ROW(lights.settings[3],                     0,       0,          0),
    ROW(lights.settings[4],                     0,       0,          0),
    ROW(lights.settings[5],                     X,       X,          X),
    ROW(lights.settings[6],                     0,       0,          0),
    ROW(lights.cockpit_lighting[0],             X,       X,          X),
    ROW(lights.rotation_phase,                  X,       X,          X),
    ROW(dispatcher.arming,                      1,       1,          0),
    ROW(bleed.bleed_switch,                     1,       1,          0),
    ROW(bleed.setting,                          1,       1,          0),
    ROW(bleed.pressure_pa,                      kBleedPa, kBleedPa,  0),
    ROW(bleed.reference_pa,                     X,       X,          X),
    ROW(warnings.warning_latch,                 X,       X,          X),
    ROW(fuel.internal_kg,                       X,       X,          X),
};

// Adds no state of its own; it only carries the start condition that selects the column. The
// records under test are process-wide, so each run has to prepare them itself.
class StartTable : public ::testing::TestWithParam<StartCondition> {};

// Fills every field with a value that differs from the expected one, takes a snapshot, applies the
// start and compares. A field that the start forgets and a field that it writes without being
// listed to do so both show up.
TEST_P(StartTable, WritesExactlyItsColumn) {
    Aircraft& a = kestrum::g_aircraft;
    // Relies on InAir, GroundHot and Cold having the values 0, 1 and 2, in the order of the
    // table's columns.
    const int column = static_cast<int>(GetParam());
    // Give every field a value the start must change (or, for a dash, keep).
    for (const Row& row : kStartTable) {
        const double v = row.value[column];
        // An expected 0 is preset to 1 and any other expected value to 0, so a match afterwards
        // can only come from the start. In the cold column, for example, pressure3 begins at 0 and
        // must become 2800, while engine.core.n1 begins at 1 and must become 0.
        row.write(a, std::isnan(v) ? kSomething : (v == 0.0 ? 1.0 : 0.0));
    }
    double before[sizeof kStartTable / sizeof kStartTable[0]];
    // Reads the fields back instead of assuming kSomething, because the stored value depends on
    // the type: 0.37 becomes 0 in an integer, true in a bool and a slightly different number in a
    // float. It runs after all the writes, so the snapshot is the state the start really meets.
    for (std::size_t i = 0; i < std::size(kStartTable); ++i) before[i] = kStartTable[i].read(a);
    // This flag has no row, yet it decides the ground hot throttle. It lives in the process-wide
    // aircraft, where another test may have left it set, so it is cleared to make the table's 0
    // apply.
    a.engine.quadrant.approach_idle = false;

    kestrum::ApplyStartCondition(a, GetParam());

    // The checks do not stop at a failure, so one run names every field that is wrong.
    for (std::size_t i = 0; i < std::size(kStartTable); ++i) {
        const Row& row = kStartTable[i];
        const double v = row.value[column];
        // A dash needs its own branch: comparing with the NaN marker would fail whatever the field
        // holds.
        if (std::isnan(v)) {
            EXPECT_EQ(row.read(a), before[i]) << row.field << " is not to be written";
        } else {
            EXPECT_EQ(row.read(a), v) << row.field;
        }
    }
}

// Runs the test once per start. The generator turns the parameter into the last part of the test's
// name, which GoogleTest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Starts, StartTable,
                         ::testing::Values(StartCondition::InAir, StartCondition::GroundHot,
                                           StartCondition::Cold),
                         [](const ::testing::TestParamInfo<StartCondition>& p) {
                             switch (p.param) {
                                 case StartCondition::InAir: return "InAir";
                                 case StartCondition::GroundHot: return "GroundHot";
                                 case StartCondition::Cold: return "Cold";
                             }
                             // Reached only for a value that is none of the three enumerators; it
                             // gives the lambda a result on that path too.
                             return "Unknown";
                         });

// The preset throttle of 12 is a value that none of the starts writes, so each result tells a
// write from a field left alone: 37.7 for ground hot with the flag set, 90 in air, and still 12
// for cold.
TEST(GroundHotStart, TakesTheApproachIdleThrottleWhenTheFlagIsSet) {
    Aircraft& a = kestrum::g_aircraft;
    a.engine.core.throttle = 12.0;
    a.engine.quadrant.approach_idle = true;
    kestrum::ApplyStartCondition(a, StartCondition::GroundHot);
    EXPECT_EQ(a.engine.core.throttle, 37.7);
    EXPECT_TRUE(a.engine.quadrant.approach_idle);  // read, never written

    // The flag matters to the ground hot start only.
    a.engine.core.throttle = 12.0;
    // The flag is still set from above, so this and the cold start below run under the condition
    // that changed the ground hot throttle.
    kestrum::ApplyStartCondition(a, StartCondition::InAir);
    EXPECT_EQ(a.engine.core.throttle, 90.0);
    a.engine.core.throttle = 12.0;
    kestrum::ApplyStartCondition(a, StartCondition::Cold);
    // The cold start has a dash for the throttle, so the preset value must survive.
    EXPECT_EQ(a.engine.core.throttle, 12.0);
}

}  // namespace
