// The electrical update on a record of its own, against the stand-in host.
#include <gtest/gtest.h>

#include "host_link/global_params.h"
#include "standin_host/standin.h"
#include "systems/electrical.h"

namespace {

using kestrum::Electrical;
using kestrum::Global_Params;

constexpr double kDt = 0.006;

class ElectricalTest : public ::testing::Test {
protected:
    ElectricalTest() { standin::Reset(); }

    Electrical e;  // built after the reset, so its handles belong to the clean host
    Global_Params g{};

    void Update(double n = 0.0, double dt = kDt) { kestrum::UpdateElectrical(e, g, dt, n); }
    // Whole updates of kDt covering the given time.
    void Run(double seconds, double n = 0.0) {
        const int count = static_cast<int>(seconds / kDt + 0.5);
        for (int i = 0; i < count; ++i) Update(n);
    }
    static double Voltmeter() { return static_cast<double>(standin::CockpitArg(304)); }
};

TEST_F(ElectricalTest, NothingSwitchedOnLeavesTheBusDead) {
    Update();
    EXPECT_EQ(e.bus_voltage, 0.0);
    EXPECT_FALSE(e.bus_powered);
    EXPECT_FALSE(e.essential_bus);
    EXPECT_EQ(Voltmeter(), -2.625);
    EXPECT_EQ(g.flags[kestrum::kFlagGeneratorOff], 1);
    EXPECT_EQ(g.dc_voltage_a, 0.0);
    EXPECT_EQ(standin::NumberWrites("ESS_SERV_BUS"), 1);
    EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 0.0);
    // Batteries switched off neither charge nor discharge.
    EXPECT_EQ(e.battery1_charge, 100.0);
    EXPECT_EQ(e.battery2_charge, 100.0);
}

TEST_F(ElectricalTest, OneBatteryCarriesTheBusFor720Seconds) {
    e.battery1_switch = 1;
    Update();
    EXPECT_LT(e.bus_voltage, 24.5);
    EXPECT_GT(e.bus_voltage, 24.49);
    EXPECT_TRUE(e.bus_powered);
    EXPECT_EQ(standin::Number("ESS_SERV_BUS"), e.bus_voltage);
    EXPECT_EQ(g.dc_voltage_a, e.bus_voltage);
    EXPECT_FLOAT_EQ(static_cast<float>(Voltmeter()),
                    static_cast<float>((e.bus_voltage - 21.0) * 0.125));

    Run(719.0 - kDt);
    EXPECT_TRUE(e.bus_powered);
    EXPECT_GT(e.battery1_charge, 0.0);
    // Within the last second the battery empties: that update reads 21 V, not above 21.
    int updates = 0;
    while (e.battery1_charge > 0.0 && updates < 1000) {
        Update();
        ++updates;
    }
    EXPECT_LE(updates * kDt, 1.0 + 1e-9);
    EXPECT_EQ(e.battery1_charge, 0.0);
    EXPECT_EQ(e.battery1_voltage, 21.0);
    EXPECT_EQ(e.bus_voltage, 21.0);
    EXPECT_FALSE(e.bus_powered);
    EXPECT_EQ(Voltmeter(), 0.0);
    // An empty battery no longer feeds the bus at all.
    Update();
    EXPECT_EQ(e.bus_voltage, 0.0);
    EXPECT_EQ(Voltmeter(), -2.625);
    EXPECT_EQ(e.battery2_charge, 100.0);
}

TEST_F(ElectricalTest, TwoBatteriesAreAveragedAndDrainOneAfterTheOther) {
    e.battery1_switch = e.battery2_switch = 1;
    Update();
    EXPECT_LT(e.battery1_charge, 100.0);
    EXPECT_EQ(e.battery2_charge, 100.0);  // only battery 1 feeds the bus first
    EXPECT_DOUBLE_EQ(e.bus_voltage, (e.battery1_voltage + 24.0) * 0.5);  // preset voltage 2

    Run(720.0);
    EXPECT_EQ(e.battery1_charge, 0.0);
    // Battery 2 has taken over: the bus reads the mean with the empty battery 1.
    Run(360.0);
    EXPECT_GT(e.battery2_charge, 0.0);
    EXPECT_LT(e.battery2_charge, 100.0);
    EXPECT_DOUBLE_EQ(e.bus_voltage, (21.0 + e.battery2_voltage) * 0.5);
    EXPECT_TRUE(e.bus_powered);

    Run(360.0);
    EXPECT_EQ(e.battery2_charge, 0.0);
    EXPECT_EQ(e.bus_voltage, 21.0);  // both switched on: still the mean of the two
    EXPECT_FALSE(e.bus_powered);
}

TEST_F(ElectricalTest, GeneratorComesOnLineAtFortyFivePercentExactly) {
    struct Case {
        double n;
        bool generator_switch;
        bool online;
    };
    const Case cases[] = {
        {0.45, true, true},
        {0.4499999, true, false},
        {1.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        e.generator_switch = c.generator_switch ? 1 : 0;
        e.generator_online = 0;
        Update(c.n);
        EXPECT_EQ(e.generator_online != 0, c.online);
        EXPECT_EQ(e.generator_bus, e.generator_online);
        EXPECT_EQ(e.generator_voltage, c.online ? 28.0 : 0.0);
        EXPECT_EQ(g.dc_voltage_b, e.generator_voltage);
        EXPECT_EQ(standin::Number("GEN_BUS"), e.generator_voltage);
        EXPECT_EQ(g.flags[kestrum::kFlagGeneratorOff], c.online ? 0 : 1);
    }
}

TEST_F(ElectricalTest, TheBusFollowsTheGeneratorOneUpdateLate) {
    e.generator_switch = 1;
    Update(0.5);  // generator on line, bus still on the (switched-off) batteries
    EXPECT_TRUE(e.generator_online);
    EXPECT_EQ(e.bus_voltage, 0.0);
    EXPECT_FALSE(e.bus_powered);
    EXPECT_FALSE(e.essential_bus);
    EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 0.0);

    Update(0.5);
    EXPECT_EQ(e.bus_voltage, 28.0);
    EXPECT_TRUE(e.bus_powered);
    EXPECT_TRUE(e.essential_bus);
    EXPECT_EQ(g.dc_voltage_a, 28.0);
    EXPECT_EQ(Voltmeter(), 7.0 * 0.125);

    Update(0.2);  // engine run down: the generator drops at once, the bus one update later
    EXPECT_FALSE(e.generator_online);
    EXPECT_EQ(g.dc_voltage_b, 0.0);
    EXPECT_EQ(e.bus_voltage, 28.0);
    Update(0.2);
    EXPECT_EQ(e.bus_voltage, 0.0);
    EXPECT_FALSE(e.bus_powered);
}

TEST_F(ElectricalTest, GeneratorRechargesSwitchedOnBatteries) {
    e.battery1_switch = 1;
    e.battery1_charge = 0.0;
    e.battery2_charge = 50.0;  // switched off: stays where it is
    e.generator_switch = 1;
    Update(0.6);
    Run(120.0, 0.6);
    EXPECT_NEAR(e.battery1_charge, 0.417 * 120.0, 0.01);
    EXPECT_DOUBLE_EQ(e.battery1_voltage, 21.0 + 3.5 * e.battery1_charge / 100.0);
    EXPECT_EQ(e.bus_voltage, 28.0);
    EXPECT_EQ(e.battery2_charge, 50.0);
    Run(200.0, 0.6);
    EXPECT_EQ(e.battery1_charge, 100.0);
    EXPECT_EQ(e.battery1_voltage, 24.5);
}

// Which battery charges or feeds the bus in one update, by switches and generator state.
TEST_F(ElectricalTest, EachBatteryChargesOrFeedsOnlyUnderItsOwnSwitch) {
    constexpr double kUp = 0.417 * kDt;
    constexpr double kDown = -0.1389 * kDt;
    struct Case {
        const char* name;
        bool generator_online, switch1, switch2;
        double charge1, delta1, delta2;  // battery 2 starts at 50 %
    };
    const Case cases[] = {
        {"generator, both on", true, true, true, 50.0, kUp, kUp},
        {"generator, battery 1 only", true, true, false, 50.0, kUp, 0.0},
        {"generator, battery 2 only", true, false, true, 50.0, 0.0, kUp},
        {"batteries, battery 1 only", false, true, false, 50.0, kDown, 0.0},
        {"batteries, battery 2 only", false, false, true, 50.0, 0.0, kDown},
        {"batteries, both on, battery 1 empty", false, true, true, 0.0, 0.0, kDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.generator_online = c.generator_online ? 1 : 0;
        e.battery1_switch = c.switch1 ? 1 : 0;
        e.battery2_switch = c.switch2 ? 1 : 0;
        e.battery1_charge = c.charge1;
        e.battery2_charge = 50.0;
        e.battery1_voltage = e.battery2_voltage = 24.0;
        Update();
        EXPECT_DOUBLE_EQ(e.battery1_charge, c.charge1 + c.delta1);
        EXPECT_DOUBLE_EQ(e.battery2_charge, 50.0 + c.delta2);
        // A battery that changed took the voltage of its new charge; the other kept 24 V.
        const double v1 = c.delta1 != 0.0 ? 21.0 + 3.5 * e.battery1_charge / 100.0 : 24.0;
        const double v2 = c.delta2 != 0.0 ? 21.0 + 3.5 * e.battery2_charge / 100.0 : 24.0;
        EXPECT_DOUBLE_EQ(e.battery1_voltage, v1);
        EXPECT_DOUBLE_EQ(e.battery2_voltage, v2);
        double bus = 28.0;
        if (!c.generator_online) {
            bus = c.switch1 && c.switch2 ? (v1 + v2) * 0.5 : c.switch1 ? v1 : v2;
        }
        EXPECT_DOUBLE_EQ(e.bus_voltage, bus);
        EXPECT_EQ(g.dc_voltage_a, e.bus_voltage);
    }
}

TEST_F(ElectricalTest, HotStatePresetsSwitchesFlagsAndBusParameters) {
    e.battery1_charge = 10.0;
    kestrum::SetElectricalHotState(e);
    EXPECT_EQ(e.battery1_charge, 100.0);
    EXPECT_EQ(e.battery2_charge, 100.0);
    EXPECT_TRUE(e.battery1_switch && e.battery2_switch && e.generator_switch);
    EXPECT_TRUE(e.bus_powered && e.generator_online && e.essential_bus && e.generator_bus);
    EXPECT_EQ(standin::Number("ESS_SERV_BUS"), 28.0);
    EXPECT_EQ(standin::Number("GEN_BUS"), 28.0);
    EXPECT_EQ(e.bus_voltage, 0.0);  // recomputed by the next update
    Update(0.57);
    EXPECT_EQ(e.bus_voltage, 28.0);
    EXPECT_TRUE(e.generator_online);
}

}  // namespace
