// Unit tests of the three primary channels on their own records: pitch shaping and trim,
// roll authority with the gear up and down, the yaw damper and rudder trim, actuator rates
// and the primary-hydraulics gate.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "controls/flight_controls.h"
#include "controls/landing_gear.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"

namespace {

using kestrum::Global_Params;

class Controls : public ::testing::Test {
protected:
    bool reset_ = (standin::Reset(), true);  // a clean host before the records bind to it
    kestrum::LandingGear gear;               // legs up
    kestrum::FlightControls c{gear};
    Global_Params g{};
    bool primary = true;

    void Update(int n = 1, double dt = 0.006) {
        for (int i = 0; i < n; ++i)
            kestrum::UpdateFlightControls(c, g, dt, primary, true, false, 200.0);
    }
    // Long enough for every actuator to settle.
    void Settle() { Update(100, 0.01); }
    void YawDamperPowered(bool on) { g.dc_voltage_b = on ? 28.0 : 0.0; }
};

struct PitchCase {
    double input, trim, command_deg;
};

TEST_F(Controls, PitchShapingAuthorityAndTrim) {
    const PitchCase cases[] = {
        {1.0, 0.0, 15.0},
        {-1.0, 0.0, -6.6},
        {0.5, 0.0, 4.125},    // (0.6 x 0.125 + 0.2) x 15
        {-0.5, 0.0, -1.815},  // the same shape, nose-down authority 6.6
        {0.0, 0.0, 0.0},
        {1.0, 8.0, 15.0},     // clamped
        {-1.0, 8.0, 1.4},
        {0.0, -3.0, -3.0},
        {-1.0, -3.0, -6.6},
        {2.0, 0.0, 15.0},     // a raw axis value beyond the stop is clamped after shaping
    };
    for (const PitchCase& pc : cases) {
        SCOPED_TRACE(testing::Message() << "input " << pc.input << " trim " << pc.trim);
        c.pitch.input = pc.input;
        c.pitch.trim_deg = pc.trim;
        Settle();
        EXPECT_NEAR(c.pitch.command_deg, pc.command_deg, 1e-12);
        EXPECT_NEAR(c.surfaces.stabilator_deg, pc.command_deg, 1e-12);
        EXPECT_NEAR(c.surfaces.stabilator_norm, pc.command_deg / 15.0, 1e-12);
        EXPECT_EQ(standin::Number("ControlInd_PITCH"), -pc.input);
        EXPECT_EQ(standin::CockpitArg(3), static_cast<float>(pc.input));
        EXPECT_EQ(standin::ExternalArg(15), static_cast<float>(c.surfaces.stabilator_norm));
        EXPECT_EQ(standin::ExternalArg(16), static_cast<float>(c.surfaces.stabilator_norm));
    }
}

TEST_F(Controls, ActuatorRates) {
    YawDamperPowered(true);
    c.pitch.input = 1.0;
    c.roll.input = -1.0;
    g.yaw_input = 1.0;
    Update(10, 0.01);
    EXPECT_NEAR(c.surfaces.stabilator_deg, 6.0, 1e-9);           // 60 deg/s
    EXPECT_NEAR(c.surfaces.aileron_norm, 6.0 / 15.5, 1e-9);      // 60 deg/s
    EXPECT_NEAR(c.surfaces.rudder_norm, 12.0 / 30.0, 1e-9);      // 120 deg/s
    Update(15, 0.01);
    EXPECT_NEAR(c.surfaces.stabilator_deg, 15.0, 1e-12);
    EXPECT_NEAR(c.surfaces.rudder_norm, 1.0, 1e-12);
    EXPECT_NEAR(c.surfaces.aileron_norm, 12.5 / 15.5, 1e-12);  // gear up
}

TEST_F(Controls, WithoutPrimaryHydraulicsStabilatorAndAileronsFreezeButTheRudderWorks) {
    YawDamperPowered(true);
    c.pitch.input = 1.0;
    c.roll.input = 1.0;
    Update(10, 0.01);
    const double stabilator = c.surfaces.stabilator_deg;
    const double aileron = c.surfaces.aileron_norm;
    primary = false;
    c.pitch.input = -1.0;
    c.roll.input = -1.0;
    g.yaw_input = 1.0;
    Settle();
    EXPECT_EQ(c.surfaces.stabilator_deg, stabilator);
    EXPECT_EQ(c.surfaces.aileron_norm, aileron);
    EXPECT_EQ(c.pitch.stabilator.current, stabilator);
    // Commands and indications still follow the stick.
    EXPECT_DOUBLE_EQ(c.pitch.command_deg, -6.6);
    EXPECT_DOUBLE_EQ(c.roll.command_deg, 12.5);
    EXPECT_EQ(standin::Number("ControlInd_PITCH"), 1.0);
    EXPECT_EQ(standin::Number("ControlInd_ROLL"), -1.0);
    EXPECT_NEAR(c.surfaces.rudder_norm, 1.0, 1e-12);
}

struct RollCase {
    const char* gear;
    double nose, left, right;  // any leg out at all counts as down
    double input, trim;
    double command_deg;
};

TEST_F(Controls, RollAuthorityWithTheGearUpAndDown) {
    const RollCase cases[] = {
        {"up", 0.0, 0.0, 0.0, 1.0, 0.0, -12.5},
        {"down", 1.0, 1.0, 1.0, 1.0, 0.0, -15.5},
        {"nose leg barely out", 1e-300, 0.0, 0.0, 1.0, 0.0, -15.5},
        {"left leg one update out", 0.0, 0.0006, 0.0, 1.0, 0.0, -15.5},
        {"right leg barely out", 0.0, 0.0, 1e-300, 1.0, 0.0, -15.5},
        {"up", 0.0, 0.0, 0.0, -1.0, 0.0, 12.5},
        {"up", 0.0, 0.0, 0.0, 0.0, 1.0, -6.0},
        {"down", 1.0, 1.0, 1.0, 0.0, 1.0, -9.0},
        {"down", 1.0, 1.0, 1.0, 0.0, -1.0, 9.0},
        {"up", -0.5, 0.0, 0.0, 0.8, 1.0, -12.5},  // trim and stick together stop at full
        {"down", 1.0, 1.0, 1.0, 3.0, 0.0, -15.5},
    };
    for (const RollCase& rc : cases) {
        SCOPED_TRACE(testing::Message() << "gear " << rc.gear << " input " << rc.input
                                        << " trim " << rc.trim);
        gear.nose.position = rc.nose;
        gear.left.position = rc.left;
        gear.right.position = rc.right;
        c.roll.input = rc.input;
        c.roll.trim = rc.trim;
        Settle();
        EXPECT_NEAR(c.roll.command_deg, rc.command_deg, 1e-12);
        EXPECT_NEAR(c.surfaces.aileron_norm, rc.command_deg / 15.5, 1e-12);
        const double v = c.roll.combined_command;
        EXPECT_EQ(standin::Number("ControlInd_ROLL"), v);
        EXPECT_EQ(standin::CockpitArg(2), static_cast<float>(v));
        EXPECT_EQ(standin::CockpitArg(307), static_cast<float>(rc.trim));
        EXPECT_EQ(standin::ExternalArg(12), static_cast<float>(c.surfaces.aileron_norm));
        EXPECT_EQ(standin::ExternalArg(11), static_cast<float>(-c.surfaces.aileron_norm));
    }
    // The gear-up test reads the landing-gear record, not the copies in G_Params.
    EXPECT_EQ(g.nose_leg, 0.0);
}

// Whatever reaches the roll channel (infinite, NaN, huge, a zero of either sign), the
// aileron command stays inside the limit of the gear position and is exactly the clamped
// combined command times the limit, with the sign of zero that product has.
TEST_F(Controls, AileronCommandStaysInsideItsLimitForAnyInput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 1e300, -1e300, inf, -inf, nan, 0.9999999999};
    for (const double leg : {0.0, 1.0}) {
        const double limit = leg == 0.0 ? 12.5 : 15.5;
        gear.nose.position = gear.left.position = gear.right.position = leg;
        for (const double input : values) {
            for (const double trim : values) {
                SCOPED_TRACE(testing::Message() << "leg " << leg << " input " << input
                                                << " trim " << trim);
                c.roll.input = input;
                c.roll.trim = trim;
                Update();
                const double combined = c.roll.combined_command;
                ASSERT_TRUE(combined >= -1.0 && combined <= 1.0);
                const double cmd = c.roll.command_deg;
                ASSERT_TRUE(cmd >= -limit && cmd <= limit) << cmd;
                EXPECT_EQ(cmd, -combined * limit);
                EXPECT_EQ(std::signbit(cmd), std::signbit(-combined * limit));
            }
        }
    }
}

TEST_F(Controls, WashoutPassesAStepOfYawRateAndDecaysASteadyOne) {
    YawDamperPowered(true);
    c.state.r = 0.05;  // rad/s, held
    Update(1, 0.01);
    EXPECT_DOUBLE_EQ(c.yaw.washout_e, 1.0);  // 20 x r at once
    EXPECT_NEAR(c.yaw.rudder.target, 1.0, 1e-12);
    Update(100, 0.01);
    // dI/dt = e, e = 20 r - I: a first-order decay with a time constant of 1 s.
    EXPECT_NEAR(c.yaw.washout_e, std::exp(-1.0), 0.01);
    Update(1000, 0.01);
    EXPECT_NEAR(c.yaw.washout_e, 0.0, 1e-4);
    EXPECT_NEAR(c.yaw.washout_i, 1.0, 1e-4);
    EXPECT_NEAR(c.surfaces.rudder_norm, 0.0, 1e-5);

    // Damper off: e is held at 0 and the integral stops where it was.
    c.yaw.yaw_damper_switch = false;
    Update();
    const double held = c.yaw.washout_i;
    Update(50);
    EXPECT_EQ(c.yaw.washout_e, 0.0);
    EXPECT_EQ(c.yaw.washout_i, held);
}

TEST_F(Controls, SideslipFeedbackOnlyWithThePoweredDamper) {
    c.state.beta_deg = 2.0;
    YawDamperPowered(true);
    Settle();
    EXPECT_NEAR(c.surfaces.rudder_norm, -6.0 / 30.0, 1e-12);
    YawDamperPowered(false);
    Settle();
    EXPECT_EQ(c.surfaces.rudder_norm, 0.0);
}

TEST_F(Controls, PedalAndTrimAreClampedBeforeTheDamperTermsAreAdded) {
    struct Case {
        double yaw_input, rudder_trim, beta_deg;
        double rudder_norm;
    };
    const Case cases[] = {
        {2.0, 0.0, 2.0, 0.8},     // 1 x 30 - 6
        {-3.0, 0.0, -2.0, -0.8},  // -1 x 30 + 6
        {1.0, -0.5, 2.0, 0.8},    // pedal less trim is 1.5, held to 1
        {0.5, -0.2, 2.0, 0.5},    // inside the stops: 0.7 x 30 - 6
    };
    YawDamperPowered(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << k.yaw_input << " trim " << k.rudder_trim
                                        << " beta " << k.beta_deg);
        g.yaw_input = k.yaw_input;
        c.yaw.rudder_trim = k.rudder_trim;
        c.state.beta_deg = k.beta_deg;
        Settle();
        EXPECT_NEAR(c.surfaces.rudder_norm, k.rudder_norm, 1e-12);
    }
}

TEST_F(Controls, RudderTrimWorksOnlyThroughTheDamper) {
    YawDamperPowered(true);
    c.yaw.rudder_trim_switch = 1.0f;
    Update(50, 0.001);
    Update(50, 0.1);  // per update, whatever dt
    EXPECT_NEAR(c.yaw.rudder_trim, 0.1, 1e-12);
    EXPECT_NEAR(c.yaw.rudder.target, -3.0, 1e-12);  // (0 - 0.1) x 30
    EXPECT_EQ(standin::CockpitArg(308), static_cast<float>(c.yaw.rudder_trim));
    Update(2000);
    EXPECT_EQ(c.yaw.rudder_trim, 1.0);

    struct Case {
        double dc_b;
        bool damper_switch;
        bool trims;
    };
    const Case cases[] = {{20.0, true, true}, {19.99, true, false}, {28.0, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "DC B " << k.dc_b << " switch " << k.damper_switch);
        c.yaw.rudder_trim = 0.5;
        g.dc_voltage_b = k.dc_b;
        c.yaw.yaw_damper_switch = k.damper_switch;
        Update();
        EXPECT_NEAR(c.yaw.rudder_trim, k.trims ? 0.501 : 0.0, 1e-12);
        Update(10);
        EXPECT_NEAR(c.yaw.rudder_trim, k.trims ? 0.511 : 0.0, 1e-12);
        EXPECT_EQ(standin::CockpitArg(308), static_cast<float>(c.yaw.rudder_trim));
    }
}

TEST_F(Controls, PedalIndicationsAndRudderArguments) {
    YawDamperPowered(false);
    g.yaw_input = -0.4;
    Settle();
    EXPECT_NEAR(c.surfaces.rudder_norm, -0.4, 1e-12);
    EXPECT_EQ(standin::Number("ControlInd_PEDAL"), -0.4);
    EXPECT_EQ(standin::CockpitArg(4), 0.4f);
    EXPECT_EQ(standin::ExternalArg(17), static_cast<float>(c.surfaces.rudder_norm));
    EXPECT_EQ(standin::ExternalArg(18), static_cast<float>(-c.surfaces.rudder_norm));
}

}  // namespace
