// The engine update on records of its own, for the thresholds that the exports cannot set
// exactly; and the gear-down-and-locked flag that the step hands it.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine_tables.h"
#include "engine/engine.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "flight_state/air_data.h"
#include "frame/step.h"
#include "standin_host/standin.h"
#include "systems/electrical.h"

namespace {

using kestrum::Global_Params;

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Resets the stand-in before the records below take their handles.
struct CleanHost {
    CleanHost() { standin::Reset(); }
};

struct EngineRecords : CleanHost {
    kestrum::EngineTables tables;
    kestrum::Electrical electrical;
    kestrum::AirData air;
    kestrum::Engine engine{tables, electrical, air};
    Global_Params g{};

    EngineRecords() {
        air.oat_c = 15.0;
        g.dc_voltage_a = 24.0;
        engine.core.engine_switch = 0.5;
    }
    void Update(double fuel_kg = 1000.0, bool gear_down_locked = false) {
        kestrum::UpdateEngine(engine, g, 0.006, fuel_kg, gear_down_locked);
    }
    // A motoring engine whose exhaust temperature holds still: in state 1 the temperature
    // target and rate are left as they are.
    void MotorAt(double egt_c) {
        engine.quadrant.state = 1;
        engine.starter.engaged = true;
        engine.core.fuel_cutoff = true;
        engine.core.egt_c = engine.core.temperature_target = egt_c;
    }
};

struct TemperatureCase {
    const char* name;
    double egt_c;
    int flag4, flag0, flag17;
};

class TemperatureFlags : public ::testing::TestWithParam<TemperatureCase> {};

TEST_P(TemperatureFlags, SetAbove650And669And700) {
    const TemperatureCase c = GetParam();
    EngineRecords r;
    r.MotorAt(c.egt_c);
    r.Update();
    ASSERT_EQ(r.engine.core.egt_c, c.egt_c);
    EXPECT_EQ(r.g.flags[kestrum::kFlagEngineLimit], c.flag4);
    EXPECT_EQ(r.g.flags[kestrum::kFlagEgtWarning], c.flag0);
    EXPECT_EQ(r.g.flags[kestrum::kFlagEgtCaution], c.flag17);
    EXPECT_EQ(standin::Number("ENGINE_EGT"), c.egt_c);
}

const double kAbove650 = std::nextafter(650.0, 1000.0);
const double kAbove669 = std::nextafter(669.0, 1000.0);
const double kAbove700 = std::nextafter(700.0, 1000.0);

INSTANTIATE_TEST_SUITE_P(Engine, TemperatureFlags,
                         ::testing::Values(TemperatureCase{"At650", 650.0, 0, 0, 0},
                                           TemperatureCase{"Above650", kAbove650, 1, 0, 0},
                                           TemperatureCase{"At669", 669.0, 1, 0, 0},
                                           TemperatureCase{"Above669", kAbove669, 1, 1, 0},
                                           TemperatureCase{"At700", 700.0, 1, 1, 0},
                                           TemperatureCase{"Above700", kAbove700, 1, 1, 1}),
                         CaseName<TemperatureCase>);

struct StarterPowerCase {
    const char* name;
    double fuel_kg;
    double dc_voltage_a;
    bool keeps_target;
};

class StarterPower : public ::testing::TestWithParam<StarterPowerCase> {};

TEST_P(StarterPower, NeedsFuelAndMoreThan20Volts) {
    const StarterPowerCase c = GetParam();
    EngineRecords r;
    r.engine.starter.target = 87.0;
    r.engine.starter.speed = 50.0;
    r.g.dc_voltage_a = c.dc_voltage_a;
    r.Update(c.fuel_kg);
    EXPECT_EQ(r.engine.starter.target, c.keeps_target ? 87.0 : 0.0);
    if (c.keeps_target) {
        EXPECT_EQ(r.engine.starter.speed, 50.0 + 5.5 * 0.006);
    } else {
        EXPECT_EQ(r.engine.starter.speed, 50.0 - 25.0 * 0.006);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StarterPower,
    ::testing::Values(StarterPowerCase{"Powered", 1000.0, 24.0, true},
                      StarterPowerCase{"FuelBelowHalfKg", 0.49, 24.0, false},
                      StarterPowerCase{"HalfKgOfFuel", 0.5, 24.0, true},
                      StarterPowerCase{"At20Volts", 1000.0, 20.0, false},
                      StarterPowerCase{"Above20Volts", 1000.0, std::nextafter(20.0, 30.0), true}),
    CaseName<StarterPowerCase>);

struct ShutdownCase {
    const char* name;
    int state;
    bool starter_engaged;
    bool cutoff;
    double engine_switch;
    double fuel_kg;
    int state_after;
    double speed_target;  // of the state the update ran
};

class ForcedShutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(ForcedShutdown, StopsEveryStateButMotoringOnCutoff) {
    const ShutdownCase c = GetParam();
    EngineRecords r;
    r.g.weight_on_wheels = 1;  // on the ground: no air start from state 0
    r.engine.quadrant.state = c.state;
    r.engine.starter.engaged = c.starter_engaged;
    r.engine.core.speed = 30.0;
    r.engine.core.fuel_cutoff = c.cutoff;
    r.engine.core.engine_switch = c.engine_switch;
    r.Update(c.fuel_kg);
    EXPECT_EQ(r.engine.quadrant.state, c.state_after);
    EXPECT_EQ(r.engine.core.speed_target, c.speed_target);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ForcedShutdown,
    ::testing::Values(
        ShutdownCase{"StartingRuns", 2, false, false, 0.5, 1000.0, 2, 55.0},
        ShutdownCase{"CutoffWhileStarting", 2, false, true, 0.5, 1000.0, 0, 0.0},
        ShutdownCase{"CutoffWhileRunning", 3, false, true, 0.5, 1000.0, 0, 0.0},
        // The cutoff only keeps a motoring engine from lighting.
        ShutdownCase{"CutoffWhileMotoring", 1, true, true, 0.5, 1000.0, 1, 22.0},
        ShutdownCase{"SwitchOffWhileMotoring", 1, true, true, 0.0, 1000.0, 1, 0.0},
        ShutdownCase{"SwitchOffWhileRunning", 3, false, false, 0.0, 1000.0, 0, 0.0},
        ShutdownCase{"NoFuelWhileRunning", 3, false, false, 0.5, 0.49, 0, 0.0},
        ShutdownCase{"HalfKgOfFuelRuns", 3, false, false, 0.5, 0.5, 3, 56.25}),
    CaseName<ShutdownCase>);

struct LightOffCase {
    const char* name;
    double n;
    double boost_c;
};

class LightOff : public ::testing::TestWithParam<LightOffCase> {};

TEST_P(LightOff, IgnitionBoostFallsFrom150At10PercentToNoneAt18) {
    const LightOffCase c = GetParam();
    EngineRecords r;
    r.MotorAt(80.0);
    r.engine.core.fuel_cutoff = false;
    r.engine.core.speed = c.n;
    r.Update();
    EXPECT_EQ(r.engine.quadrant.state, 2);
    EXPECT_EQ(r.engine.core.ignition_boost, c.boost_c);
    EXPECT_EQ(r.engine.core.light_off_temperature, 80.0);
    // The next update heats toward light-off temperature + 375 deg C + the boost.
    r.Update();
    EXPECT_EQ(r.engine.core.temperature_target, 80.0 + 375.0 + c.boost_c);
}

INSTANTIATE_TEST_SUITE_P(Engine, LightOff,
                         ::testing::Values(LightOffCase{"At5Percent", 5.0, 150.0},
                                           LightOffCase{"At10Percent", 10.0, 150.0},
                                           LightOffCase{"At14Percent", 14.0, 75.0},
                                           LightOffCase{"At18Percent", 18.0, 0.0},
                                           LightOffCase{"At22Percent", 22.0, 0.0}),
                         CaseName<LightOffCase>);

double Above(double x) { return std::nextafter(x, 1000.0); }
double Below(double x) { return std::nextafter(x, -1000.0); }

// The transitions of the state table at their thresholds, from the engine speed at the
// start of the update.
struct TransitionCase {
    const char* name;
    int state;
    double n;
    bool starter_engaged;
    bool cutoff;
    std::uint8_t weight_on_wheels;
    int state_after;
};

class Transition : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(Transition, AtItsThreshold) {
    const TransitionCase c = GetParam();
    EngineRecords r;
    r.g.weight_on_wheels = c.weight_on_wheels;
    r.engine.quadrant.state = c.state;
    r.engine.starter.engaged = c.starter_engaged;
    r.engine.core.speed = c.n;
    r.engine.core.fuel_cutoff = c.cutoff;
    r.engine.core.egt_c = 250.0;
    r.engine.core.ignition_boost = 60.0;
    r.Update();
    EXPECT_EQ(r.engine.quadrant.state, c.state_after);
    if (c.state == 0 && c.state_after == 2) {
        // An air start remembers the light-off temperature and keeps the boost it had.
        EXPECT_EQ(r.engine.core.light_off_temperature, 250.0);
        EXPECT_EQ(r.engine.core.ignition_boost, 60.0);
    } else {
        EXPECT_EQ(r.engine.core.light_off_temperature, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Transition,
    ::testing::Values(
        TransitionCase{"StartingAt45Percent", 2, 45.0, false, false, 1, 2},
        TransitionCase{"StartingAbove45PercentRuns", 2, Above(45.0), false, false, 1, 3},
        TransitionCase{"WindmillingAt13PercentLights", 0, 13.0, false, false, 0, 2},
        TransitionCase{"WindmillingBelow13Percent", 0, Below(13.0), false, false, 0, 0},
        TransitionCase{"WindmillingOnTheGround", 0, 20.0, false, false, 1, 0},
        TransitionCase{"WindmillingWithTheCutoff", 0, 20.0, false, true, 0, 0},
        // The engaged starter takes the engine to motoring before an air start is tried.
        TransitionCase{"EngagedStarterMotors", 0, 20.0, true, false, 0, 1}),
    CaseName<TransitionCase>);

TEST(EngineUpdate, StarterDropsOutAbove45Percent) {
    for (const double n : {45.0, Above(45.0)}) {
        EngineRecords r;
        r.g.weight_on_wheels = 1;  // state 0 stays 0
        r.engine.core.speed = n;
        r.engine.starter.target = 87.0;
        r.engine.starter.speed = 50.0;
        r.Update();
        EXPECT_EQ(r.engine.starter.target, n > 45.0 ? 0.0 : 87.0) << n;
    }
}

// Exhaust temperature target and rate: the schedule while running from 45 % on; below it,
// and while starting, a quarter of the distance to light-off + 375 deg C + boost per
// second, at most 50.
struct TemperatureTargetCase {
    const char* name;
    int state;
    double n;
    double egt_c;
    double target_c;
    double rate;
};

class TemperatureTarget : public ::testing::TestWithParam<TemperatureTargetCase> {};

TEST_P(TemperatureTarget, AndRateOfTheState) {
    const TemperatureTargetCase c = GetParam();
    EngineRecords r;
    r.g.weight_on_wheels = 1;
    r.engine.quadrant.state = c.state;
    r.engine.core.speed = c.n;
    r.engine.core.egt_c = c.egt_c;
    r.engine.core.scheduled_temperature = 280.0;
    r.engine.core.light_off_temperature = 20.0;
    r.engine.core.ignition_boost = 100.0;
    r.Update();
    EXPECT_EQ(r.engine.core.temperature_target, c.target_c);
    EXPECT_DOUBLE_EQ(r.engine.core.temperature_rate, c.rate);
    const double step = c.rate * 0.006;
    EXPECT_DOUBLE_EQ(r.engine.core.egt_c,
                     c.target_c > c.egt_c ? c.egt_c + step : c.egt_c - step);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, TemperatureTarget,
    ::testing::Values(
        TemperatureTargetCase{"StartingFarBelow", 2, 30.0, 20.0, 495.0, 50.0},
        TemperatureTargetCase{"StartingNear", 2, 30.0, 400.0, 495.0, 23.75},
        TemperatureTargetCase{"StartingAbove", 2, 30.0, 535.0, 495.0, 10.0},
        TemperatureTargetCase{"RunningBelow45Percent", 3, Below(45.0), 400.0, 495.0, 23.75},
        TemperatureTargetCase{"RunningAt45PercentHeating", 3, 45.0, 270.0, 280.0, 40.0},
        TemperatureTargetCase{"RunningCooling", 3, 60.0, 290.0, 280.0, 15.0}),
    CaseName<TemperatureTargetCase>);

// State 0: the engine spools down and the exhaust cools to the outside temperature at
// rates that fall with the engine speed.
TEST(EngineUpdate, OffRatesFallWithTheEngineSpeed) {
    struct Case {
        double n;
        double speed_rate, temperature_rate;
    };
    const Case cases[] = {{100.0, 10.0, 25.0},
                          {60.0, 10.0, 25.0},
                          {30.0, 10.0 - 270.0 / 50.0, 25.0 - 705.0 / 55.0},
                          {5.0, 1.0, 1.5},
                          {0.0, 1.0, 1.5}};
    for (const Case& c : cases) {
        EngineRecords r;
        r.g.weight_on_wheels = 1;
        r.engine.core.speed = c.n;
        r.Update();
        EXPECT_EQ(r.engine.core.speed_target, 0.0) << c.n;
        EXPECT_EQ(r.engine.core.temperature_target, 15.0) << c.n;
        EXPECT_DOUBLE_EQ(r.engine.core.speed_rate, c.speed_rate) << c.n;
        EXPECT_DOUBLE_EQ(r.engine.core.temperature_rate, c.temperature_rate) << c.n;
    }
}

// The ready and engaged flags take the starter speed from before this update's change;
// flag 42 takes it after.
TEST(EngineUpdate, StarterFlagsFromTheSpeedBeforeTheUpdate) {
    struct Case {
        double speed, target;
        bool ready, engaged;
        int flag42;
    };
    const Case cases[] = {{Below(87.0), 100.0, false, false, 1},
                          {87.0, 100.0, true, false, 1},
                          {Below(90.0), 100.0, true, false, 1},
                          {90.0, 100.0, true, true, 1},
                          {87.0, 0.0, true, false, 0}};
    for (const Case& c : cases) {
        EngineRecords r;
        r.g.weight_on_wheels = 1;
        r.engine.starter.speed = c.speed;
        r.engine.starter.target = c.target;
        r.Update();
        EXPECT_EQ(r.engine.starter.ready, c.ready) << c.speed << " to " << c.target;
        EXPECT_EQ(r.engine.starter.engaged, c.engaged) << c.speed << " to " << c.target;
        EXPECT_EQ(r.g.flags[kestrum::kFlagStarterReady], c.flag42) << c.speed << " to " << c.target;
    }
}

// Flag 43 takes N1 and the engaged flag as they stand when the update begins: here the
// engine speed is 0, so N1 after the update is 0, and the starter at 0 % leaves the
// engaged flag clear.
TEST(EngineUpdate, IgnitionIndicationFromBeforeTheUpdate) {
    struct Case {
        double n1;
        bool engaged;
        int flag43;
    };
    const Case cases[] = {{10.0, true, 0}, {Above(10.0), true, 1}, {50.0, false, 0}};
    for (const Case& c : cases) {
        EngineRecords r;
        r.engine.core.n1 = c.n1;
        r.engine.starter.engaged = c.engaged;
        r.Update();
        ASSERT_EQ(r.engine.core.n1, 0.0);
        ASSERT_FALSE(r.engine.starter.engaged);
        EXPECT_EQ(r.g.flags[kestrum::kFlagStarterAndFan], c.flag43) << c.n1 << " " << c.engaged;
    }
}

// The timer runs only while the target is exactly 100; once out, a target above 87 falls
// back to 87.
TEST(EngineUpdate, StarterTimer) {
    struct Case {
        double target, timer_s;
        double target_after, timer_after_s;
    };
    const Case cases[] = {{87.0, 10.0, 87.0, 10.0},   {100.0, 10.0, 100.0, 10.0 - 0.006},
                          {100.0, 0.004, 87.0, 0.0},  {100.0, 0.0, 87.0, 0.0},
                          {95.0, 5.0, 95.0, 5.0},     {95.0, 0.0, 87.0, 0.0},
                          {50.0, 0.0, 50.0, 0.0}};
    for (const Case& c : cases) {
        EngineRecords r;
        r.g.weight_on_wheels = 1;
        r.engine.starter.target = c.target;
        r.engine.starter.timer_s = c.timer_s;
        r.Update();
        EXPECT_EQ(r.engine.starter.target, c.target_after) << c.target << " " << c.timer_s;
        EXPECT_EQ(r.engine.starter.timer_s, c.timer_after_s) << c.target << " " << c.timer_s;
    }
}

TEST(EngineUpdate, ApproachIdleNeedsTheGearDownAndNoWeightOnWheels) {
    struct Case {
        bool gear_down_locked;
        std::uint8_t weight_on_wheels;
        bool approach_idle;
    };
    for (const Case c : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}}) {
        EngineRecords r;
        r.g.weight_on_wheels = c.weight_on_wheels;
        r.Update(1000.0, c.gear_down_locked);
        EXPECT_EQ(r.engine.quadrant.approach_idle, c.approach_idle)
            << c.gear_down_locked << " " << int{c.weight_on_wheels};
    }
}

TEST(EngineUpdate, ThrottleLeverInSinglePrecision) {
    // Throttle 0 gives the IDLE detent exactly; 0.6 % and 5 % come out one float step
    // higher than the same sum in double; with the cutoff set the lever stays put.
    for (const double throttle : {0.0, 0.6, 5.0, 37.7, 50.0, 100.0}) {
        EngineRecords r;
        r.engine.core.throttle = throttle;
        r.Update();
        const float lever = static_cast<float>(throttle / 100.0) * 0.8f + 0.2f;
        EXPECT_EQ(r.engine.core.throttle_lever, lever) << throttle;
        EXPECT_EQ(standin::CockpitArg(5), lever) << throttle;
        EXPECT_EQ(standin::Number("ControlInd_THROTTLE"), throttle);
    }
    EngineRecords r;
    r.engine.core.fuel_cutoff = true;
    r.engine.core.throttle = 50.0;
    r.Update();
    EXPECT_EQ(r.engine.core.throttle_lever, 0.0f);
}

// The gear-down-and-locked flag of the step reads the landing-gear record's legs, all at 1
// or beyond, with a NaN leg not holding it back.
TEST(StepGearFlag, AllLegsDownAndLocked) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double nose, left, right;
        bool down_locked;
    };
    const Case cases[] = {{1.0, 1.0, 1.0, true},   {1.0, 0.999, 1.0, false},
                          {0.0, 1.0, 1.0, false},  {1.0, 1.0, 1.2, true},
                          {1.0, kNaN, 1.0, true},  {kNaN, kNaN, kNaN, true}};
    for (const Case& c : cases) {
        CleanHost clean;
        auto a = std::make_unique<kestrum::Aircraft>();
        G_Params = Global_Params{};
        a->air.density_kgm3 = 1.225;
        a->air.ambient_pressure_pa = 101325.0;
        a->air.speed_of_sound_mps = 340.294;
        a->gear.nose.position = c.nose;
        a->gear.left.position = c.left;
        a->gear.right.position = c.right;
        kestrum::SimulateStep(*a, 0.006);
        EXPECT_EQ(a->engine.quadrant.approach_idle, c.down_locked)
            << c.nose << " " << c.left << " " << c.right;
    }
}

// The step around the engine update: the electrics and the simulation events take the
// engine record's speed after the update; flag 10 and the cabin take the speed published in
// G_Params, the one from before it.
class StepAroundTheEngine : public ::testing::Test {
protected:
    CleanHost clean;
    std::unique_ptr<kestrum::Aircraft> aircraft = std::make_unique<kestrum::Aircraft>();
    kestrum::Aircraft& a = *aircraft;

    // Running at the given speed and throttle, at sea level and 15 deg C unless an altitude
    // is given.
    void Run(double n, double throttle, double altitude_m = 0.0) {
        G_Params = Global_Params{};
        a.air.density_kgm3 = 1.225;
        a.air.ambient_pressure_pa = 101325.0;
        a.air.speed_of_sound_mps = 340.294;
        a.air.oat_k = 288.15;
        a.air.oat_c = 15.0;
        a.air.altitude_m = altitude_m;
        a.air.altitude_ft = altitude_m * 3.28084;
        a.fuel.internal_kg = 1000.0;
        a.engine.quadrant.state = 3;
        a.engine.core.engine_switch = 0.5;
        a.engine.core.speed = n;
        a.engine.core.throttle = throttle;
        kestrum::SimulateStep(a, 0.006);
        ASSERT_EQ(G_Params.engine_speed, n);
    }
};

TEST_F(StepAroundTheEngine, GeneratorFromTheSpeedAfterTheUpdate) {
    // From 44.99 % the idle-bound engine gains 9 x 0.006 and passes 45 %, where the
    // generator comes on line; from 44.9 % it stays below.
    a.electrical.generator_switch = 1;
    Run(44.99, 0.0);
    EXPECT_GE(a.engine.core.speed, 45.0);
    EXPECT_EQ(a.electrical.generator_online, 1);
    Run(44.9, 0.0);
    EXPECT_LT(a.engine.core.speed, 45.0);
    EXPECT_EQ(a.electrical.generator_online, 0);
}

TEST_F(StepAroundTheEngine, EventOneFromTheSpeedAfterTheUpdate) {
    struct Case {
        double n;
        double event_state;
    };
    // At full throttle 97.99 % gains 4.01 x 0.006 and passes 98 %; 97.9 % does not.
    for (const Case c : {Case{97.99, 1.0}, Case{97.9, 0.0}, Case{99.0, 1.0}}) {
        Run(c.n, 100.0);
        ASSERT_EQ(G_Params.event_state, 0.0);
        G_Params.event_param = 1.0;
        a.engine.core.speed = c.n;
        kestrum::SimulateStep(a, 0.006);
        EXPECT_EQ(G_Params.event_state, c.event_state) << c.n;
    }
}

TEST_F(StepAroundTheEngine, Flag10FromTheSpeedBeforeTheUpdate) {
    struct Case {
        double n;
        bool armed;
        int flag10;
    };
    // Accelerating at full throttle: the speed after the update is always above 60 %.
    const Case cases[] = {{60.0, false, 1}, {Below(60.0), false, 0}, {60.0, true, 0}};
    for (const Case& c : cases) {
        a.dispatcher.arming = c.armed;
        Run(c.n, 100.0);
        ASSERT_GT(a.engine.core.speed, 60.0);
        EXPECT_EQ(G_Params.flags[kestrum::kFlagRunningUnarmed], c.flag10) << c.n << " " << c.armed;
    }
}

TEST_F(StepAroundTheEngine, CabinPressurisedFromTheSpeedBeforeTheUpdate) {
    const double h = 6000.0 / 3.28084;
    struct Case {
        double n;
        double cabin_altitude_m;
    };
    const Case cases[] = {{40.0, h}, {Above(40.0), (h - 1524.0) * 15.0 / 35.0 + 1524.0}};
    for (const Case& c : cases) {
        Run(c.n, 100.0, h);
        ASSERT_GT(a.engine.core.speed, 40.0);
        EXPECT_EQ(a.cabin.cabin_altitude_m, c.cabin_altitude_m) << c.n;
    }
}

TEST_F(StepAroundTheEngine, BurnNeverTakesTheFuelBelowZero) {
    G_Params = Global_Params{};
    a.air.density_kgm3 = 1.225;
    a.air.ambient_pressure_pa = 101325.0;
    a.air.speed_of_sound_mps = 340.294;
    a.engine.core.speed = 60.0;  // about 0.08 kg/s, more than the 0.1 g aboard per step
    a.fuel.internal_kg = 1e-4;
    kestrum::SimulateStep(a, 0.006);
    ASSERT_GT(a.engine.core.fuel_flow_kgps * 0.006, 1e-4);
    EXPECT_EQ(a.fuel.internal_kg, 0.0);
    EXPECT_EQ(G_Params.flags[kestrum::kFlagLowFuel], 1);
}

}  // namespace
