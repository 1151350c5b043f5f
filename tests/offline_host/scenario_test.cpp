// Scenario files: what the pilot's lines turn into, and that a bad file names its line
// and what was expected there, and flies nothing.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "offline_host/aircraft_definition.h"
#include "offline_host/sample.h"
#include "offline_host/scenario.h"

namespace {

using namespace offline;

TEST(Scenario, LinesBecomeStepsWithTheirTriggersAndCommands) {
    Scenario s;
    ParseError err;
    ASSERT_TRUE(ParseScenarioText(R"(
start hot          # comment
fuel_kg 800
wind 270 15
at 2     command 3020 panel 21 1
after 0.5 command 3022 panel 21 0.5
when starter_pct > 86.99 : command 3019 1
gear down
when ias_kt < 140 hold glidepath 3
after 1  throttle 0.5
speedbrake in
)", "t.scn", s, err)) << err.Text();
    EXPECT_EQ(s.start.kind, StartKind::Hot);
    EXPECT_EQ(s.start.fuel_kg, 800.0);
    EXPECT_EQ(s.wind_from_deg, 270.0);
    ASSERT_EQ(s.steps.size(), 7u);
    EXPECT_EQ(s.steps[0].trigger.kind, TriggerKind::At);
    EXPECT_EQ(s.steps[0].action.command, 3020);
    EXPECT_EQ(s.steps[0].action.value, 21.375f);  // panel 21, position 1: 21 + 3/8
    EXPECT_EQ(s.steps[1].action.value, 21.3125f);  // position 0.5
    EXPECT_EQ(s.steps[2].trigger.kind, TriggerKind::When);
    EXPECT_EQ(s.steps[2].trigger.channel, FindChannel("starter_pct"));
    EXPECT_EQ(s.steps[2].action.value, 1.0f);
    EXPECT_EQ(s.steps[3].action.command, 3016);  // gear handle, panel 5 position 1
    EXPECT_EQ(s.steps[3].action.value, 5.375f);
    EXPECT_EQ(s.steps[3].line, 8);
    EXPECT_EQ(s.steps[4].action.mode, Mode::Glidepath);
    EXPECT_EQ(s.steps[4].trigger.compare, Compare::Less);
    EXPECT_EQ(s.steps[5].action.axis, Axis::Throttle);
    EXPECT_EQ(s.steps[6].action.value, -1.0f);
}

TEST(Scenario, BadLinesNameTheLineAndWhatWasExpected) {
    struct Case {
        const char* text;
        int line;
        const char* message_part;
    } cases[] = {
        {"start sideways\n", 1, "expected cold, hot or air"},
        {"start hot\nfuel_kg lots\n", 2, "expected a fuel mass in kg, found 'lots'"},
        {"at 1 hold altitude\n", 1, "expected an altitude in ft at the end"},
        {"at 1 mark ok\nat x pitch 0\n", 2, "expected a time in seconds, found 'x'"},
        {"when airspeed > 100 gear up\n", 1, "expected a channel name"},
        {"when ias_kt = 100 gear up\n", 1, "expected < or >"},
        {"at 1 gear sideways\n", 1, "expected 'gear up' or 'gear down'"},
        {"at 1 throttle 1.5\n", 1, "expected a throttle value from 0 to 1"},
        {"at 1 command 3020 panel 21 7\n", 1, "switch position from -2 to below 6"},
        {"at 1 fly\n", 1, "expected an action"},
        {"at 1 stop now\n", 1, "expected the end of the line, found 'now'"},
        {"\n\n# only a comment\nat 1 hold banana 3\n", 4, "expected a mode after 'hold'"},
        {"start air\nduration_s -5\n", 2, "expected a positive duration in seconds, found '-5'"},
        {"sample_s 0\n", 1, "expected a positive sample period in seconds, found '0'"},
        {"start air trimmed bank 30 load 2\n", 1, "expected one of bank, turn and load"},
        {"at 1 trim speed 250 mach 0.5\n", 1, "expected one speed, found a second: 'mach'"},
        {"at 1 trim altitude\n", 1, "expected an altitude in ft at the end"},
        {"at 1 trim gamma 45\n", 1, "expected a flight-path angle in degrees"},
        {"at 1 trim heading 90\n", 1, "expected speed, cas, tas, mach, altitude"},
        {"start air\nconfiguration gear flaps 2\n", 2, "flap lever position from 0 to 1"},
        {"at 1 input elevator step 0.1\n", 1, "expected pitch, roll, yaw or throttle"},
        {"at 1 input pitch wiggle 0.1\n", 1, "expected an input shape"},
        {"at 1 input pitch doublet 0.1\n", 1, "expected a pulse width in seconds at the end"},
        {"at 1 input roll sweep 0.1 0.2 0 10\n", 1, "expected an end frequency in Hz"},
        {"at 1 input yaw ramp 0.1 2 3\n", 1, "expected the end of the line, found '3'"},
    };
    for (const Case& c : cases) {
        Scenario s;
        ParseError err;
        EXPECT_FALSE(ParseScenarioText(c.text, "bad.scn", s, err)) << c.text;
        EXPECT_EQ(err.file, "bad.scn");
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_NE(err.message.find(c.message_part), std::string::npos)
            << c.text << " gave: " << err.Text();
    }
}

TEST(Scenario, TrimsAndInputsReadTheirConditionsAndShapes) {
    Scenario s;
    ParseError err;
    ASSERT_TRUE(ParseScenarioText(R"(
start air trimmed mach 0.6 gamma 2 load 2.5
height_ft 20000
configuration gear flaps 0.5
at 5 trim cas 300 altitude 12000 turn -3
at 6 trim
at 7 input roll 3211 0.2 0.5
at 8 input throttle sweep 0.05 0.1 2 30
)", "t.scn", s, err)) << err.Text();
    const TrimRequest& st = s.start.trim;
    EXPECT_TRUE(s.start.trimmed);
    EXPECT_EQ(st.speed_kind, SpeedKind::Mach);
    EXPECT_EQ(st.speed, 0.6);
    EXPECT_EQ(st.gamma_deg, 2.0);
    EXPECT_EQ(st.turn, TurnKind::LoadFactor);
    EXPECT_EQ(st.turn_value, 2.5);
    EXPECT_TRUE(st.set_configuration && st.gear_down && !st.speed_brake_out);
    EXPECT_EQ(st.flaps, 0.5);
    ASSERT_EQ(s.steps.size(), 4u);
    const TrimRequest& t = s.steps[0].action.trim;
    EXPECT_EQ(s.steps[0].action.kind, ActionKind::Trim);
    EXPECT_EQ(t.speed_kind, SpeedKind::Calibrated);
    EXPECT_TRUE(t.altitude_given);
    EXPECT_EQ(t.altitude_ft, 12000.0);
    EXPECT_EQ(t.turn, TurnKind::Rate);
    EXPECT_EQ(t.turn_value, -3.0);
    // A bare trim keeps the speed and altitude as flown.
    EXPECT_LT(s.steps[1].action.trim.speed, 0.0);
    EXPECT_FALSE(s.steps[1].action.trim.altitude_given);
    const Action& a = s.steps[2].action;
    EXPECT_EQ(a.kind, ActionKind::Input);
    EXPECT_EQ(a.axis, Axis::Roll);
    EXPECT_EQ(a.input.kind, InputKind::ThreeTwoOneOne);
    EXPECT_EQ(a.input.amplitude, 0.2);
    EXPECT_EQ(a.input.width_s, 0.5);
    const InputShape& w = s.steps[3].action.input;
    EXPECT_EQ(s.steps[3].action.axis, Axis::Throttle);
    EXPECT_EQ(w.kind, InputKind::Sweep);
    EXPECT_EQ(w.f0_hz, 0.1);
    EXPECT_EQ(w.f1_hz, 2.0);
    EXPECT_EQ(w.duration_s, 30.0);
}

TEST(Scenario, EveryBuiltInScenarioAndTheAircraftDefinitionRead) {
    const char* names[] = {"default", "cold_start", "takeoff", "level", "config_cycle",
                           "landing", "glide"};
    for (const char* n : names) {
        Scenario s;
        ParseError err;
        EXPECT_TRUE(ParseScenario(std::string(OFFLINE_HOST_DATA_DIR "/scenarios/") + n + ".scn",
                                  s, err))
            << err.Text();
        EXPECT_FALSE(s.steps.empty()) << n;
    }
    AircraftDefinition a;
    ParseError err;
    ASSERT_TRUE(LoadAircraftDefinition(OFFLINE_HOST_DATA_DIR "/kestrum.aircraft", a, err))
        << err.Text();
    EXPECT_GT(a.empty_mass_kg, 0.0);
    EXPECT_GT(a.legs[kLeftMainLeg].stiffness_npm, 0.0);
    EXPECT_LT(a.legs[kLeftMainLeg].contact_m.z, 0.0);  // left is -z
}

TEST(Scenario, ABadAircraftDefinitionNamesItsLine) {
    // The built-in definition with one line replaced.
    std::FILE* in = std::fopen(OFFLINE_HOST_DATA_DIR "/kestrum.aircraft", "r");
    ASSERT_NE(in, nullptr);
    std::string good;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) good.append(buffer, n);
    std::fclose(in);
    struct Case {
        const char* key;  // the line that starts with it is replaced
        const char* line;
        const char* message_part;
    } cases[] = {
        {"empty_mass_kg", "empty_mass_kg 0", "expected a positive number after empty_mass_kg, "
                                             "found '0'"},
        {"inertia_kgm2", "inertia_kgm2 10247 -3 30032.72", "expected a positive number after "
                                                           "inertia_kgm2, found '-3'"},
        {"cg_m", "cg_m 0 zero 0", "expected a number, found 'zero'"},
    };
    const std::string file = ::testing::TempDir() + "offline_host_bad.aircraft";
    for (const Case& c : cases) {
        const std::size_t found = good.find(std::string("\n") + c.key + " ");
        ASSERT_NE(found, std::string::npos) << c.key;
        const std::size_t at = found + 1;
        const int line = 1 + static_cast<int>(std::count(good.begin(), good.begin() + at, '\n'));
        const std::string text =
            good.substr(0, at) + c.line + good.substr(good.find('\n', at));
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(text.c_str(), out);
        std::fclose(out);
        AircraftDefinition a;
        ParseError err;
        EXPECT_FALSE(LoadAircraftDefinition(file, a, err)) << c.line;
        EXPECT_EQ(err.line, line) << c.line;
        EXPECT_NE(err.message.find(c.message_part), std::string::npos)
            << c.line << " gave: " << err.Text();
    }
}

TEST(Scenario, TheProgramRefusesABadFileWithItsLineAndFliesNothing) {
    const std::string dir = ::testing::TempDir() + "offline_host_bad";
    mkdir(dir.c_str(), 0777);
    const std::string file = dir + "/bad.scn";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("start cold\nat 1 brakes 1\nat 2 flaps lots\n", f);
    std::fclose(f);
    const std::string out = dir + "/out";
    const std::string log = dir + "/stderr.txt";
    const std::string cmd = std::string(OFFLINE_HOST_BIN) + " " + file + " --out " + out +
                            " --no-plots 2>" + log + " >/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::FILE* l = std::fopen(log.c_str(), "r");
    ASSERT_NE(l, nullptr);
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, l);
    std::fclose(l);
    const std::string message(text, n);
    std::printf("%s", message.c_str());
    EXPECT_NE(message.find(file + ":3: expected a flap lever position from 0 to 1"),
              std::string::npos);
    struct stat st;
    EXPECT_NE(stat((out + "/bad.csv").c_str(), &st), 0);  // no run, no time series
}

}  // namespace
