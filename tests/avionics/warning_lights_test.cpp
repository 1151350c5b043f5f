// The lamp panel as a unit: a fresh warning record against a reset stand-in host, with the
// flags, height and weight on wheels set directly and the bus power switched by hand.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "avionics/warning_lights.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"
#include "systems/electrical.h"

namespace {

using kestrum::Global_Params;

// The stand-in is reset before the records below take their services and handles.
struct FreshHost {
    FreshHost() { standin::Reset(); }
};

class WarningLightsTest : public ::testing::Test {
protected:
    FreshHost fresh_host;
    kestrum::Electrical electrical;
    kestrum::WarningLights w{electrical};
    Global_Params g{};

    WarningLightsTest() {
        electrical.bus_powered = 1;
        g.height_agl_ft = 10000.0;
    }

    void Step(int n = 1, double dt = 0.006) {
        for (int i = 0; i < n; ++i) kestrum::UpdateWarningLights(w, g, dt);
    }
    static double P(const char* name) { return standin::Number(name); }
};

// The latch a newly raised flag sets depends on its class: 0 .. 9 warning, 10 .. 28
// caution, 29 .. 53 none. Every lamp lights whatever its class.
TEST_F(WarningLightsTest, NewlyRaisedFlagSetsTheLatchOfItsClass) {
    struct Case {
        int flag;
        int arg;
        bool warning, caution;
    } const cases[] = {
        {0, 157, true, false},  {9, 111, true, false},   {10, 71, false, true},
        {28, 110, false, true}, {29, 140, false, false}, {31, 134, false, false},
        {52, 138, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flag " + std::to_string(c.flag));
        w = kestrum::WarningLights{electrical};
        g = Global_Params{};
        g.height_agl_ft = 10000.0;
        g.flags[c.flag] = 1;
        Step();
        EXPECT_EQ(standin::CockpitArg(c.arg), 1.0f);
        EXPECT_EQ(w.new_alert_latch, (c.warning || c.caution) ? 1 : 0);
        EXPECT_EQ(P("WarningOn"), c.warning ? 1.0 : 0.0);
        EXPECT_EQ(P("CautionOn"), c.caution ? 1.0 : 0.0);
        EXPECT_EQ(P("HUD_Caution"), c.caution ? 1.0 : 0.0);
    }
}

// Every row of the flag table: raised alone, a flag lights its own arguments and no other
// lamp, and latches by its class (0 .. 9 warning, 10 .. 28 caution, 29 .. 53 none).
TEST_F(WarningLightsTest, EachFlagLightsOnlyItsOwnLampsAndLatchesByItsClass) {
    const std::vector<std::vector<int>> lamps = {
        {157}, {130}, {146}, {151}, {147}, {148}, {149}, {154}, {152}, {111},  // 0 .. 9
        {71},  {72},  {74},  {75},  {77},  {78},  {80},  {81},  {83},  {84},   // 10 .. 19
        {86},  {87},  {89},  {90},  {92},  {93},  {95},  {96},  {110},         // 20 .. 28
        {140}, {141}, {134}, {135}, {136}, {131}, {127}, {128}, {120}, {121},  // 29 .. 38
        {122}, {123}, {411}, {98},  {99},  {101}, {102}, {104}, {105}, {260},  // 39 .. 48
        {261}, {262}, {263}, {138}, {107, 108, 150, 155, 156},                 // 49 .. 53
    };
    ASSERT_EQ(lamps.size(), static_cast<std::size_t>(kestrum::kFlagCount));
    for (int flag = 0; flag < kestrum::kFlagCount; ++flag) {
        SCOPED_TRACE("flag " + std::to_string(flag));
        w = kestrum::WarningLights{electrical};
        g = Global_Params{};
        g.height_agl_ft = 10000.0;
        g.flags[flag] = 1;
        Step();
        for (int other = 0; other < kestrum::kFlagCount; ++other)
            for (int arg : lamps[static_cast<std::size_t>(other)])
                EXPECT_EQ(standin::CockpitArg(arg), other == flag ? 1.0f : 0.0f) << "arg " << arg;
        EXPECT_EQ(w.new_alert_latch, flag <= 28 ? 1 : 0);
        EXPECT_EQ(w.warning_latch, flag <= 9 ? 1 : 0);
        EXPECT_EQ(w.caution_latch, flag >= 10 && flag <= 28 ? 1 : 0);
    }
}

TEST_F(WarningLightsTest, FlagsAlreadySetAtTheFirstPoweredStepLatchWarningAndCaution) {
    // An engine below 25 % raises flags 5 and 18 together.
    g.flags[kestrum::kFlagEngineSpeedLowWarning] = g.flags[kestrum::kFlagEngineSpeedLowCaution] = 1;
    Step();
    EXPECT_EQ(w.new_alert_latch, 1);
    EXPECT_EQ(w.warning_latch, 1);
    EXPECT_EQ(w.caution_latch, 1);
    EXPECT_EQ(standin::CockpitArg(148), 1.0f);
    EXPECT_EQ(standin::CockpitArg(83), 1.0f);
    EXPECT_EQ(P("WarningOn"), 1.0);
    EXPECT_EQ(P("CautionOn"), 1.0);
}

TEST_F(WarningLightsTest, LatchesSetOnEachRiseAndHoldUntilCleared) {
    g.flags[kestrum::kFlagEngineLimit] = 1;
    Step();
    ASSERT_EQ(w.warning_latch, 1);
    g.flags[kestrum::kFlagEngineLimit] = 0;
    Step(50);
    EXPECT_EQ(w.warning_latch, 1) << "a latch holds when its flag drops";
    EXPECT_EQ(standin::CockpitArg(147), 0.0f) << "the lamp follows the flag";

    w.ClearLatches();
    Step();
    EXPECT_EQ(P("WarningOn"), 0.0);
    g.flags[kestrum::kFlagEngineLimit] = 1;
    Step();
    EXPECT_EQ(w.warning_latch, 1) << "a second rise latches again";
    EXPECT_EQ(w.new_alert_latch, 1);

    // A flag that stays set is no new rise.
    w.ClearLatches();
    Step(10);
    EXPECT_EQ(w.new_alert_latch, 0);
    EXPECT_EQ(w.warning_latch, 0);
    EXPECT_EQ(P("WarningOn"), 0.0);
    EXPECT_EQ(standin::CockpitArg(147), 1.0f);
}

TEST_F(WarningLightsTest, FlagFiftyThreeFeedsFiveArguments) {
    g.flags[kestrum::kFlagUnused53] = 1;
    Step();
    for (int arg : {107, 108, 150, 155, 156}) EXPECT_EQ(standin::CockpitArg(arg), 1.0f) << arg;
    electrical.bus_powered = 0;
    Step();
    for (int arg : {107, 108, 150, 155, 156}) EXPECT_EQ(standin::CockpitArg(arg), 0.0f) << arg;
}

TEST_F(WarningLightsTest, WithoutPowerLampsGoDarkAndCuesFollowTheLatches) {
    g.flags[kestrum::kFlagEgtWarning] = 1;  // warning
    Step();
    ASSERT_EQ(w.warning_latch, 1);
    electrical.bus_powered = 0;
    g.flags[kestrum::kFlagHydraulicsCaution] = 1;  // a caution raised while unpowered
    const int writes_144 = standin::CockpitArgWrites(144);
    const float last_144 = standin::CockpitArg(144);

    std::vector<double> hud;
    for (int i = 0; i < 40; ++i) {
        Step();
        hud.push_back(P("HUD_W_ON"));
    }
    EXPECT_EQ(standin::CockpitArg(157), 0.0f);
    EXPECT_EQ(standin::CockpitArg(74), 0.0f);
    EXPECT_GE(standin::CockpitArgWrites(157), 40) << "dark lamps are still sent every step";
    EXPECT_EQ(standin::CockpitArgWrites(144), writes_144) << "argument 144 not sent unpowered";
    EXPECT_EQ(standin::CockpitArg(144), last_144);
    EXPECT_EQ(P("WarningOn"), 1.0);
    EXPECT_EQ(P("CautionOn"), 0.0) << "no flag is seen while unpowered";
    EXPECT_NE(std::count(hud.begin(), hud.end(), 1.0), 0) << "the head-up cue still flashes";
    EXPECT_NE(std::count(hud.begin(), hud.end(), 0.0), 0);

    // Flag 12 was clear when last seen, so with power back it is a new rise.
    electrical.bus_powered = 1;
    Step();
    EXPECT_EQ(w.caution_latch, 1);
    EXPECT_EQ(standin::CockpitArg(74), 1.0f);
    EXPECT_EQ(standin::CockpitArg(157), 1.0f);
}

// Power lost and back with no flag changed meanwhile: the lamps light again from the same
// flags, and nothing counts as newly raised.
TEST_F(WarningLightsTest, LampsRelightWhenPowerReturnsOverUnchangedFlags) {
    g.flags[0] = 1;   // warning
    g.flags[40] = 1;  // indication
    Step();
    w.ClearLatches();
    electrical.bus_powered = 0;
    Step(3);
    ASSERT_EQ(standin::CockpitArg(157), 0.0f);
    ASSERT_EQ(standin::CockpitArg(123), 0.0f);
    electrical.bus_powered = 1;
    Step();
    EXPECT_EQ(standin::CockpitArg(157), 1.0f);
    EXPECT_EQ(standin::CockpitArg(123), 1.0f);
    EXPECT_EQ(standin::CockpitArg(130), 0.0f);
    EXPECT_EQ(w.warning_latch, 0);
    EXPECT_EQ(w.new_alert_latch, 0);
}

TEST_F(WarningLightsTest, MasterAlertAlternatesEveryEighthSecondWithTheNewAlertLatch) {
    const double dt = 0.0625;  // two steps per half period of the 4 Hz flasher
    g.flags[kestrum::kFlagRightDown] = 1;           // an indication raises no alert
    for (int i = 0; i < 8; ++i) {
        Step(1, dt);
        EXPECT_EQ(standin::CockpitArg(144), 0.0f) << "step " << i;
    }
    EXPECT_EQ(standin::CockpitArgWrites(144), 8);
    EXPECT_EQ(w.new_alert_latch, 0);

    // Align on a toggle, then raise a warning: argument 144 shows the phase from before each
    // step's advance, "HUD_W_ON" the phase after it, one step ahead.
    w.master = kestrum::Flasher{0, 0.0, 4.0};
    g.flags[kestrum::kFlagGeneratorOff] = 1;
    std::vector<float> arg144;
    std::vector<double> hud;
    for (int i = 0; i < 8; ++i) {
        Step(1, dt);
        arg144.push_back(standin::CockpitArg(144));
        hud.push_back(P("HUD_W_ON"));
    }
    EXPECT_EQ(arg144, (std::vector<float>{0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(hud, (std::vector<double>{0, 1, 1, 0, 0, 1, 1, 0}));
}

TEST_F(WarningLightsTest, LowAltitudeAdvisoryInTheAir) {
    standin::SetNumber("LAW", 500.0);
    standin::SetNumber("LAW_BINGO_Rejected", 0.0);
    g.height_agl_ft = 400.0;
    const double dt = 0.125;  // two steps per half period of the 2 Hz flasher
    std::vector<double> flash, hud;
    for (int i = 0; i < 7; ++i) {
        Step(1, dt);
        EXPECT_EQ(P("LAW_Advisory"), 1.0);
        EXPECT_EQ(P("RejectOptionOn"), 1.0);
        flash.push_back(P("LAW_Flash"));
        hud.push_back(P("HUD_W_ON"));
    }
    EXPECT_EQ(flash, (std::vector<double>{0, 1, 1, 0, 0, 1, 1}));
    // The head-up cue flashes with the 4 Hz master phase with no warning latched.
    EXPECT_EQ(hud, (std::vector<double>{1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(w.warning_latch, 0);
    EXPECT_EQ(P("WarningOn"), 0.0);

    // Climbing above the limit ends it and stops its flasher.
    g.height_agl_ft = 600.0;
    Step(3, dt);
    EXPECT_EQ(P("LAW_Advisory"), 0.0);
    EXPECT_EQ(P("LAW_Flash"), 1.0);
    EXPECT_EQ(P("RejectOptionOn"), 0.0);
    EXPECT_EQ(P("LAW_BINGO_Rejected"), 0.0) << "rejection forced on the ground only";
    std::vector<double> hud_after;
    for (int i = 0; i < 4; ++i) {
        Step(1, dt);
        hud_after.push_back(P("HUD_W_ON"));
    }
    EXPECT_EQ(hud_after, (std::vector<double>{0, 0, 0, 0}));
    // Its flasher keeps phase and timer while stopped.
    EXPECT_EQ(w.low_altitude.phase, 1);
    EXPECT_EQ(w.low_altitude.timer_s, 0.125);
}

TEST_F(WarningLightsTest, BingoAdvisoryShowsSteadilyOnTheCaution) {
    standin::SetNumber("BINGO", 800.0);
    standin::SetNumber("CURRENT_FUELT", 700.0);
    standin::SetNumber("LAW_BINGO_Rejected", 0.0);
    const double dt = 0.125;
    std::vector<double> flash;
    for (int i = 0; i < 6; ++i) {
        Step(1, dt);
        EXPECT_EQ(P("BINGO_Advisory"), 1.0);
        EXPECT_EQ(P("HUD_Caution"), 1.0);
        flash.push_back(P("BINGO_Flash"));
    }
    EXPECT_EQ(flash, (std::vector<double>{0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(P("CautionOn"), 0.0);
    EXPECT_EQ(P("RejectOptionOn"), 1.0);
    EXPECT_EQ(P("HUD_W_ON"), 0.0) << "bingo has no flashing cue";

    // Any non-zero rejection silences it; its flasher keeps running.
    standin::SetNumber("LAW_BINGO_Rejected", 0.5);
    flash.clear();
    for (int i = 0; i < 4; ++i) {
        Step(1, dt);
        EXPECT_EQ(P("BINGO_Advisory"), 0.0);
        EXPECT_EQ(P("HUD_Caution"), 0.0);
        flash.push_back(P("BINGO_Flash"));
    }
    EXPECT_EQ(flash, (std::vector<double>{1, 0, 0, 1}));

    standin::SetNumber("CURRENT_FUELT", 900.0);
    Step(1, dt);
    EXPECT_EQ(P("BINGO_Flash"), 1.0);
    EXPECT_EQ(P("BINGO_Advisory"), 0.0);
    EXPECT_EQ(P("RejectOptionOn"), 0.0);
}

TEST_F(WarningLightsTest, OnTheGroundTheAdvisoriesAreRejectedUntilTheCockpitClearsIt) {
    standin::SetNumber("LAW", 500.0);
    standin::SetNumber("BINGO", 800.0);
    standin::SetNumber("CURRENT_FUELT", 700.0);
    standin::SetNumber("LAW_BINGO_Rejected", 0.0);
    g.height_agl_ft = 0.0;
    g.weight_on_wheels = 1;
    Step();
    EXPECT_EQ(P("LAW_Advisory"), 0.0);
    EXPECT_EQ(P("LAW_Flash"), 1.0);
    EXPECT_EQ(P("LAW_BINGO_Rejected"), 1.0);
    EXPECT_EQ(P("RejectOptionOn"), 1.0);
    EXPECT_EQ(P("BINGO_Advisory"), 0.0) << "the bingo test reads the rejection just written";
    EXPECT_EQ(P("HUD_Caution"), 0.0);

    // After take-off both stay silenced, their flashers running.
    g.weight_on_wheels = 0;
    g.height_agl_ft = 300.0;
    Step(60);
    EXPECT_EQ(P("LAW_Advisory"), 0.0);
    EXPECT_EQ(P("BINGO_Advisory"), 0.0);
    EXPECT_EQ(w.low_altitude_active, 0);
    EXPECT_EQ(P("RejectOptionOn"), 1.0);
    EXPECT_EQ(P("LAW_BINGO_Rejected"), 1.0);

    standin::SetNumber("LAW_BINGO_Rejected", 0.0);
    Step();
    EXPECT_EQ(P("LAW_Advisory"), 1.0);
    EXPECT_EQ(P("BINGO_Advisory"), 1.0);
    EXPECT_EQ(P("HUD_Caution"), 1.0);
}

TEST_F(WarningLightsTest, ParametersWithoutNumbersReadAsZero) {
    // "LAW" and "BINGO" hold nothing: neither condition holds above ground or with fuel 0.
    g.height_agl_ft = 1.0;
    Step(5);
    EXPECT_EQ(P("RejectOptionOn"), 0.0);
    EXPECT_EQ(P("LAW_Advisory"), 0.0);
    EXPECT_EQ(P("LAW_Flash"), 1.0);
    EXPECT_EQ(P("BINGO_Advisory"), 0.0);
    EXPECT_EQ(P("BINGO_Flash"), 1.0);
    EXPECT_FALSE(standin::HasNumber("LAW_BINGO_Rejected"));
}

// The parameters each branch of the advisories writes, in order, then the four cues.
TEST_F(WarningLightsTest, AdvisoryBranchesWriteInTheirOrder) {
    struct Case {
        const char* name;
        bool conditions, on_ground;
        std::vector<std::string> writes;
    } const cases[] = {
        {"both conditions in the air", true, false,
         {"RejectOptionOn", "LAW_Advisory", "LAW_Flash", "BINGO_Advisory", "BINGO_Flash"}},
        {"both conditions on the ground", true, true,
         {"RejectOptionOn", "LAW_Advisory", "LAW_Flash", "LAW_BINGO_Rejected", "BINGO_Advisory",
          "BINGO_Flash"}},
        {"no condition on the ground", false, true,
         {"RejectOptionOn", "LAW_Advisory", "LAW_Flash", "LAW_BINGO_Rejected", "BINGO_Flash",
          "BINGO_Advisory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::SetNumber("LAW", c.conditions ? 500.0 : 0.0);
        standin::SetNumber("BINGO", c.conditions ? 800.0 : 0.0);
        standin::SetNumber("CURRENT_FUELT", 700.0);
        standin::SetNumber("LAW_BINGO_Rejected", 0.0);
        g.height_agl_ft = c.on_ground ? 0.0 : 400.0;
        g.weight_on_wheels = c.on_ground ? 1 : 0;
        standin::ClearLog();
        Step();
        std::vector<std::string> writes;
        for (int i = 0; i < standin::LogSize(); ++i) {
            const standin::Write e = standin::LogAt(i);
            if (e.kind == standin::WriteKind::Parameter)
                writes.push_back(standin::ParameterName(e.index));
        }
        std::vector<std::string> expected = c.writes;
        for (const char* cue : {"HUD_W_ON", "WarningOn", "HUD_Caution", "CautionOn"})
            expected.push_back(cue);
        EXPECT_EQ(writes, expected);
    }
}

TEST_F(WarningLightsTest, OneStepWritesInItsOrder) {
    standin::ClearLog();
    Step();
    std::vector<std::string> writes;
    for (int i = 0; i < standin::LogSize(); ++i) {
        const standin::Write e = standin::LogAt(i);
        if (e.kind == standin::WriteKind::Parameter) {
            writes.push_back(standin::ParameterName(e.index));
        } else if (e.kind == standin::WriteKind::CockpitArg) {
            writes.push_back("arg " + std::to_string(e.index));
        }
    }
    std::vector<std::string> expected = {"RejectOptionOn", "LAW_Advisory", "LAW_Flash",
                                         "BINGO_Flash", "BINGO_Advisory", "arg 144"};
    // Lamp arguments in flag order, then the cues.
    const int lamp_args[] = {157, 130, 146, 151, 147, 148, 149, 154, 152, 111, 71,  72,
                             74,  75,  77,  78,  80,  81,  83,  84,  86,  87,  89,  90,
                             92,  93,  95,  96,  110, 140, 141, 134, 135, 136, 131, 127,
                             128, 120, 121, 122, 123, 411, 98,  99,  101, 102, 104, 105,
                             260, 261, 262, 263, 138, 107, 108, 150, 155, 156};
    for (int arg : lamp_args) expected.push_back("arg " + std::to_string(arg));
    for (const char* cue : {"HUD_W_ON", "WarningOn", "HUD_Caution", "CautionOn"})
        expected.push_back(cue);
    EXPECT_EQ(writes, expected);
}

}  // namespace
