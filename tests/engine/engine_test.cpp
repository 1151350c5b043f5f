// The engine as the host drives it: pilot commands through ed_fm_set_command, steps through
// ed_fm_simulate, and the results read back through the parameters, forces and cockpit.
#include <cmath>
#include <string>

#include "standin_host/standin.h"
#include "tests/support/plugin.h"

namespace {

constexpr double kDt = 0.006;
constexpr double kKnots = 1.0 / 1.943844;  // m/s per knot
constexpr double kNewtonsPerLbf = 4.44822162825;

constexpr int kBattery1 = 3020;
constexpr int kEngineSwitch = 3019;
constexpr int kStarterButton = 3023;
constexpr int kCutoffToggle = 3024;
constexpr int kThrottleAxis = 2004;

int Updates(double seconds) { return static_cast<int>(seconds / kDt + 0.5); }

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class EngineTest : public kt::PluginTest {
protected:
    void SetUp() override {
        plugin.SeaLevelAtmosphere();
        fm().set_internal_fuel(1000.0);
    }

    void Command(int command, float value) const { fm().set_command(command, value); }
    void Step(int n = 1) const { plugin.Step(n, kDt); }

    double N() const { return fm().get_param(100) * 100.0; }
    double N1() const { return fm().get_param(101) * 100.0; }
    double S() const { return fm().get_param(2); }
    double Egt() const { return fm().get_param(112); }
    static float Lever() { return standin::CockpitArg(5); }

    // Steps until the condition holds; returns the number of steps, or -1 after max_steps.
    template <typename Condition>
    int StepUntil(Condition done, int max_steps) const {
        for (int i = 1; i <= max_steps; ++i) {
            Step();
            if (done()) return i;
        }
        return -1;
    }

    // Standard atmosphere pressure, density and speed of sound at h (up to 20 km) with a
    // free outside temperature, so that idle can be checked at a given temperature.
    void Atmosphere(double h_m, double t_k) const {
        const double t_isa = 288.15 - 0.0065 * std::fmin(h_m, 11000.0);
        double p = 101325.0 * std::pow(t_isa / 288.15, 5.25588);
        if (h_m > 11000.0) p *= std::exp(-9.80665 * (h_m - 11000.0) / (287.053 * t_isa));
        const double rho = p / (287.053 * t_isa);
        fm().set_atmosphere(h_m, t_k, std::sqrt(1.4 * 287.053 * t_isa), rho, p, 0.0, 0.0, 0.0);
    }

    // Battery 1 on at the electrical panel, engine switch on; one step powers the bus.
    void PowerUp() const {
        Command(kBattery1, kt::Plugin::Panel(21, 1.0f));
        Command(kEngineSwitch, 0.5f);
        Step();
        ASSERT_EQ(Lever(), 0.2f);  // throttle at IDLE, fuel on
    }

    // The lever from IDLE to OFF: the cutoff, seen as the lever staying at 0.
    void SelectCutoff() const {
        Command(kCutoffToggle, 1.0f);
        Step();
        ASSERT_EQ(Lever(), 0.0f);
    }

    // An air start by windmilling at the given true airspeed, left running at idle.
    void RunInFlight(double tas_mps) const {
        plugin.BodyState(tas_mps, 0.0, 0.0);
        Command(kEngineSwitch, 0.5f);
        ASSERT_GT(StepUntil([&] { return N() > 50.0; }, Updates(90.0)), 0);
        Step(Updates(10.0));
    }

    // The thrust of the latest step: the host gets the thrust first.
    double Thrust() const {
        double x, y, z, px, py, pz;
        fm().simulate(kDt);
        EXPECT_TRUE(fm().add_local_force_component(x, y, z, px, py, pz));
        EXPECT_EQ(y, 0.0);
        EXPECT_EQ(z, 0.0);
        EXPECT_EQ(px, -5.0);
        EXPECT_EQ(py, 0.0);
        EXPECT_EQ(pz, 0.0);
        plugin.DrainForces();
        return x;
    }
};

TEST_F(EngineTest, GroundStartFromStarterToIdle) {
    PowerUp();
    SelectCutoff();

    // The starter climbs at 5.5 %/s: 87 / (5.5 x 0.006) rounded up.
    Command(kStarterButton, 1.0f);
    Step(2636);
    EXPECT_LT(S(), 87.0);
    EXPECT_EQ(g().flags[kestrum::kFlagStarterReady], 0);
    Step();
    EXPECT_EQ(S(), 87.0);
    EXPECT_EQ(g().flags[kestrum::kFlagStarterReady], 1);
    EXPECT_EQ(standin::Number("GTS_RPM"), 87.0);
    EXPECT_DOUBLE_EQ(fm().get_param(14), 0.87 * 136.0 / 3600.0);

    // At 87 % the starter holds, below the 90 % at which it turns the engine.
    Step(Updates(5.0));
    EXPECT_EQ(S(), 87.0);
    EXPECT_EQ(N(), 0.0);
    EXPECT_EQ(g().flags[kestrum::kFlagStarterAndFan], 0);

    // The start position takes the starter to 100 %; the engine motors toward 22 %, and
    // with the fuel off it does not light.
    Command(kEngineSwitch, 1.0f);
    ASSERT_GT(StepUntil([&] { return N() > 0.0; }, Updates(2.0)), 0);
    // Motoring runs at 5 %/s from rest and eases to 0.8 %/s from 20 % on.
    double before = N();
    Step();
    EXPECT_NEAR(N() - before, 5.0 * kDt, 1e-9);
    ASSERT_GT(StepUntil([&] { return N() >= 20.5; }, Updates(15.0)), 0);
    before = N();
    Step();
    EXPECT_NEAR(N() - before, 0.8 * kDt, 1e-9);
    Step(Updates(5.0));
    EXPECT_EQ(S(), 100.0);
    EXPECT_NEAR(N(), 22.0, 1e-9);
    EXPECT_NEAR(N1(), 22.0 / 40.0 * 92.0, 1e-9);
    EXPECT_LE(Egt(), 20.0);
    EXPECT_EQ(g().flags[kestrum::kFlagStarterAndFan], 1);  // N1 above 10 with the starter engaged
    EXPECT_EQ(g().flags[kestrum::kFlagEngineSpeedLowWarning], 1);
    EXPECT_EQ(g().flags[kestrum::kFlagEngineSpeedLowCaution], 1);
    EXPECT_EQ(g().flags[kestrum::kFlagN1Low], 0);
    EXPECT_EQ(g().engine_speed, N());

    // Fuel on at IDLE: light-off, then 2 %/s toward 55 % with the exhaust heating toward
    // the light-off temperature plus 375 deg C.
    Command(kCutoffToggle, 1.0f);
    Step(2);  // the transition, then the first update of the lit engine
    EXPECT_NEAR(N(), 22.0 + 2.0 * kDt, 1e-9);
    EXPECT_EQ(g().engine_speed, 22.0);  // published before the update
    EXPECT_EQ(Lever(), 0.2f);
    const int to_45 = StepUntil([&] { return N() > 45.0; }, Updates(30.0));
    EXPECT_NEAR(to_45, (45.0 - 22.0) / (2.0 * kDt), 2.0);
    EXPECT_GT(Egt(), 300.0);
    EXPECT_LT(Egt(), 15.0 + 375.0);
    EXPECT_EQ(S(), 100.0);

    // Running: the starter drops out and the engine settles at idle, 56.25 % at 15 deg C.
    // The step burns what both the starter and the engine flowed in it.
    const double fuel = fm().get_internal_fuel();
    Step();
    EXPECT_LT(S(), 100.0);
    EXPECT_GT(fm().get_param(14), 0.0);
    EXPECT_DOUBLE_EQ(fm().get_internal_fuel(),
                     fuel - (fm().get_param(14) + fm().get_param(113)) * kDt);
    Step(Updates(10.0));
    EXPECT_EQ(S(), 0.0);
    EXPECT_EQ(g().flags[kestrum::kFlagStarterReady], 0);
    EXPECT_EQ(g().flags[kestrum::kFlagStarterAndFan], 0);
    EXPECT_NEAR(N(), 52.5 + 40.0 / 80.0 * 7.5, 1e-9);
    // engine_egt at 56.25 %: a quarter of the way from 276 deg C at 55 % to 290 at 60 %.
    EXPECT_NEAR(Egt(), 276.0 + 0.25 * 14.0, 1e-9);
    EXPECT_EQ(g().flags[kestrum::kFlagEngineSpeedLowWarning], 0);
    EXPECT_GT(fm().get_param(113), 0.0);
    EXPECT_EQ(fm().get_param(115), 1.0);
}

TEST_F(EngineTest, StartPositionRunsOutAfter45Seconds) {
    PowerUp();
    SelectCutoff();
    Command(kStarterButton, 1.0f);
    Step(2638);
    Command(kEngineSwitch, 1.0f);
    Step(Updates(30.0));
    EXPECT_EQ(S(), 100.0);
    EXPECT_NEAR(N(), 22.0, 1e-9);

    // 45 s after the start position was selected the starter falls back to 87 %, below
    // the engaged speed, and the engine, never lit, drops out of motoring.
    Step(Updates(15.0) - 20);
    EXPECT_EQ(S(), 100.0);
    Step(Updates(2.0));
    EXPECT_EQ(S(), 87.0);
    EXPECT_LT(N(), 22.0);
    Step(Updates(60.0));
    EXPECT_EQ(S(), 87.0);
    EXPECT_LT(N(), 1.0);

    // Lighting is no longer possible: the engine stays off with the fuel on.
    Command(kCutoffToggle, 1.0f);
    Step(Updates(5.0));
    EXPECT_LT(N(), 1.0);

    // Only the start command sets the timer again.
    Command(kEngineSwitch, 1.0f);
    Step(Updates(1.0));
    EXPECT_EQ(S(), 100.0);
}

TEST_F(EngineTest, StarterNeedsTheBus) {
    // Without bus power the starter button does nothing.
    Command(kEngineSwitch, 0.5f);
    Step();
    Command(kStarterButton, 1.0f);
    Step(100);
    EXPECT_EQ(S(), 0.0);

    // Powered, it runs; with the battery switched off the bus dies and the starter stops.
    Command(kBattery1, kt::Plugin::Panel(21, 1.0f));
    Step();
    Command(kStarterButton, 1.0f);
    Step(Updates(5.0));
    const double running = S();
    EXPECT_NEAR(running, 5.0 * 5.5, 0.1);
    Command(kBattery1, kt::Plugin::Panel(21, 0.0f));
    Step(2);  // the electrical update, then the engine update that finds DC voltage A at 0
    EXPECT_LT(S(), running);
    Step(Updates(2.0));
    EXPECT_EQ(S(), 0.0);
}

TEST_F(EngineTest, EngineSwitchOffZeroesTheStarter) {
    PowerUp();
    Command(kStarterButton, 1.0f);
    Step(Updates(5.0));
    ASSERT_GT(S(), 20.0);
    Command(kEngineSwitch, 0.0f);
    Step(Updates(2.0));
    EXPECT_EQ(S(), 0.0);
    // With the switch off the button is ignored.
    Command(kStarterButton, 1.0f);
    Step(10);
    EXPECT_EQ(S(), 0.0);
}

struct AirStartCase {
    const char* name;
    double eas_kt;
    bool cutoff;
    bool lights;
};

class AirStart : public EngineTest, public ::testing::WithParamInterface<AirStartCase> {};

TEST_P(AirStart, WindmillingLightsAbove13Percent) {
    const AirStartCase c = GetParam();
    Command(kEngineSwitch, 0.5f);
    Step();
    if (c.cutoff) SelectCutoff();
    plugin.BodyState(c.eas_kt * kKnots, 0.0, 0.0);
    Step(Updates(90.0));
    const double windmill = (c.eas_kt - 50.0) / 300.0 * 20.0;
    if (c.lights) {
        EXPECT_NEAR(N(), 56.25, 1e-9);
    } else {
        EXPECT_NEAR(N(), windmill, 1e-6);
    }
    EXPECT_EQ(S(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, AirStart,
    ::testing::Values(AirStartCase{"At300kt", 300.0, false, true},
                      AirStartCase{"At250kt", 250.0, false, true},
                      AirStartCase{"FuelOffWindmillsOnly", 300.0, true, false},
                      AirStartCase{"At240ktBelow13Percent", 240.0, false, false}),
    CaseName<AirStartCase>);

struct IdleCase {
    const char* name;
    double altitude_ft;
    double oat_c;
    double idle;
};

class Idle : public EngineTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(Idle, FromTemperatureAndAltitude) {
    const IdleCase c = GetParam();
    Atmosphere(c.altitude_ft / 3.28084, c.oat_c + 273.15);
    RunInFlight(260.0);
    EXPECT_NEAR(N(), c.idle, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Engine, Idle,
                         ::testing::Values(IdleCase{"SeaLevel", 0.0, 15.0, 56.25},
                                           IdleCase{"At1250ft", 1250.0, 15.0, 57.25},
                                           IdleCase{"At3750ft", 3750.0, 15.0, 58.75},
                                           IdleCase{"At5000ft", 5000.0, 15.0, 59.25},
                                           IdleCase{"At12000ft", 12000.0, 15.0, 59.25},
                                           IdleCase{"Cold", 0.0, -40.0, 52.5},
                                           IdleCase{"Hot", 0.0, 70.0, 60.0}),
                         CaseName<IdleCase>);

struct FullThrottleCase {
    const char* name;
    double altitude_ft;
    double thrust_factor;
    double fuel_factor;
};

class FullThrottle : public EngineTest,
                     public ::testing::WithParamInterface<FullThrottleCase> {};

TEST_P(FullThrottle, SpeedN1ThrustAndFuelFlow) {
    const FullThrottleCase c = GetParam();
    Atmosphere(c.altitude_ft / 3.28084, 288.15);
    RunInFlight(c.altitude_ft > 10000.0 ? 300.0 : 170.0);  // at least 250 kt EAS
    Command(kThrottleAxis, -1.0f);
    // The spool runs at the distance to the target per second, at most 9 %/s, and at no
    // less than 3 %/s from 72 % on.
    double before = N();
    Step();
    EXPECT_NEAR(N() - before, 9.0 * kDt, 1e-9);
    ASSERT_GT(StepUntil([&] { return N() >= 100.0; }, Updates(15.0)), 0);
    before = N();
    Step();
    EXPECT_NEAR(N() - before, 3.0 * kDt, 1e-9);
    Step(Updates(15.0));
    EXPECT_EQ(standin::Number("ControlInd_THROTTLE"), 100.0);
    EXPECT_EQ(Lever(), 1.0f);
    EXPECT_NEAR(N(), 102.0, 1e-9);
    EXPECT_NEAR(N1(), 92.0 + 47.0 / 48.0 * 14.0, 1e-9);
    EXPECT_NEAR(standin::Number("N1_RPM"), N1(), 1e-9);
    // engine_egt at 102 %: two thirds of the way from 595 deg C to 600.
    EXPECT_NEAR(Egt(), 595.0 + 2.0 / 3.0 * 5.0, 1e-9);
    EXPECT_EQ(standin::Number("ENGINE_EGT"), Egt());

    // engine_thrust at 102 %: two thirds of the way from 5300 lbf to 5527 lbf.
    const double thrust_lbf = 5300.0 + 2.0 / 3.0 * (5527.0 - 5300.0);
    EXPECT_NEAR(Thrust(), thrust_lbf * c.thrust_factor * kNewtonsPerLbf, 1e-6);

    // engine_fuel_flow at 102 %: two thirds of the way from 4800 lb/h to 5300 lb/h.
    const double fuel_lb_h = 4800.0 + 2.0 / 3.0 * (5300.0 - 4800.0);
    EXPECT_NEAR(fm().get_param(113), fuel_lb_h * 0.45359237 / 3600.0 * c.fuel_factor, 1e-12);

    // EPR and compressor pressure from engine_epr: 2.3 + 2/3 x 0.05 at 102 %.
    const double epr = 2.3 + 2.0 / 3.0 * 0.05;
    EXPECT_NEAR(standin::Number("EPR"), epr, 1e-12);
    EXPECT_NEAR(standin::Number("HPC_Press"), epr / 2.35 * 165.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Engine, FullThrottle,
                         ::testing::Values(
                             FullThrottleCase{"SeaLevel", 0.0, 1.0, 1.0},
                             FullThrottleCase{"At5000ft", 5000.0, 1.0, 0.9083125},
                             FullThrottleCase{"At20000ft", 20000.0, 0.75, 0.63325},
                             FullThrottleCase{"At35000ft", 35000.0, 0.5, 0.3581875},
                             FullThrottleCase{"At45000ft", 45000.0, 0.5, 0.2665}),
                         CaseName<FullThrottleCase>);

TEST_F(EngineTest, ThrustListStaysBoundedWhenTheHostStopsDraining) {
    RunInFlight(160.0);
    for (int i = 0; i < 500; ++i) fm().simulate(kDt);
    int thrusts = 0;
    double x, y, z, px, py, pz;
    while (fm().add_local_force_component(x, y, z, px, py, pz))
        if (px == -5.0 && py == 0.0 && pz == 0.0 && y == 0.0 && z == 0.0) ++thrusts;
    EXPECT_EQ(thrusts, 64);
}

enum class Shutdown { FuelBelowHalfKg, Cutoff, EngineSwitchOff };

struct ShutdownCase {
    const char* name;
    Shutdown how;
};

class ShutsDown : public EngineTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutsDown, AndSpoolsDownToTheWindmillSpeed) {
    RunInFlight(300.0 * kKnots);
    switch (GetParam().how) {
        case Shutdown::FuelBelowHalfKg:
            fm().set_internal_fuel(0.49);
            break;
        case Shutdown::Cutoff:
            Command(kCutoffToggle, 1.0f);
            break;
        case Shutdown::EngineSwitchOff:
            Command(kEngineSwitch, 0.0f);
            break;
    }
    Step(Updates(60.0));
    EXPECT_NEAR(N(), (300.0 - 50.0) / 300.0 * 20.0, 1e-6);
    EXPECT_LT(Egt(), 30.0);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ShutsDown,
    ::testing::Values(ShutdownCase{"FuelBelowHalfKg", Shutdown::FuelBelowHalfKg},
                      ShutdownCase{"Cutoff", Shutdown::Cutoff},
                      ShutdownCase{"EngineSwitchOff", Shutdown::EngineSwitchOff}),
    CaseName<ShutdownCase>);

TEST_F(EngineTest, HalfAKilogramOfFuelStillRuns) {
    RunInFlight(160.0);
    fm().unlimited_fuel(true);
    fm().set_internal_fuel(0.5);
    Step(Updates(30.0));
    EXPECT_NEAR(N(), 56.25, 1e-9);
}

TEST_F(EngineTest, GearDownInFlightHoldsTheThrottleAtApproachIdle) {
    plugin.BodyState(150.0, 0.0, 0.0);
    fm().hot_start_in_air();
    Step(Updates(1.0));
    Command(3016, kt::Plugin::Panel(5, 1.0f));  // gear handle down
    Step(Updates(11.0));
    ASSERT_EQ(fm().get_param(2002), 1.0);

    // Throttle back, by the axis and by the steps: it stops at 37.7 %, so the lever never
    // reaches IDLE and the cutoff cannot be selected.
    Command(kThrottleAxis, 1.0f);
    for (int i = 0; i < 50; ++i) Command(3071, 1.0f);
    Step();
    EXPECT_EQ(standin::Number("ControlInd_THROTTLE"), 37.7);
    EXPECT_EQ(Lever(), static_cast<float>(0.377) * 0.8f + 0.2f);
    Command(kCutoffToggle, 1.0f);
    Step(Updates(20.0));
    EXPECT_GT(Lever(), 0.2f);
    EXPECT_NEAR(N(), 56.25 + 0.377 * (102.0 - 56.25), 1e-9);

    // With weight on the wheels the floor goes.
    plugin.Struts(0.1);
    Step(2);
    Command(3071, 1.0f);
    Step();
    EXPECT_DOUBLE_EQ(standin::Number("ControlInd_THROTTLE"), 36.7);
}

}  // namespace
