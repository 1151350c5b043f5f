#include "offline_host/scenario.h"

#include <cstdio>
#include <sstream>

#include "host_link/host_contract.h"
#include "offline_host/sample.h"

namespace offline {

namespace {

// Command numbers and panels of the pilot's controls used by the named actions.
constexpr int kCommandGearHandle = kestrum::cmd::kGearHandle;  // position 0 up / 1 down
constexpr int kGearPanel = kestrum::panel::kGear;
constexpr int kCommandFlapLever = kestrum::cmd::kFlapLever;
constexpr int kCommandSpeedBrake = kestrum::cmd::kSpeedBrakeSwitch;  // 1 out, 0 hold, -1 in

struct Parser {
    const std::string& file;
    Scenario& s;
    ParseError& err;

    bool Error(const TextLine& line, const std::string& message) {
        return Fail(err, file, line.number, message);
    }
    bool Number(const TextLine& line, std::size_t i, const char* what, double& out) {
        return NumberAt(line, i, what, out, file, err);
    }
    bool End(const TextLine& line, std::size_t count) {
        if (line.words.size() > count)
            return Error(line, "expected the end of the line, found '" + line.words[count] + "'");
        return true;
    }
    bool Header(const TextLine& line, bool& handled);
    bool Step(const TextLine& line);
    bool ParseAction(const TextLine& line, std::size_t i, Action& a);
};

bool Parser::Header(const TextLine& line, bool& handled) {
    handled = true;
    const std::string& w = line.words[0];
    StartCondition& st = s.start;
    struct NumberKey {
        const char* name;
        double* value;
        const char* what;
        bool positive = false;  // only a value above 0 will do
    };
    const NumberKey numbers[] = {
        {"duration_s", &s.duration_s, "a positive duration in seconds", true},
        {"sample_s", &s.sample_s, "a positive sample period in seconds", true},
        {"fuel_kg", &st.fuel_kg, "a fuel mass in kg"},
        {"along_m", &st.along_m, "a distance along the runway in m"},
        {"cross_m", &st.cross_m, "a distance right of the runway's centre line in m"},
        {"height_ft", &st.height_ft, "a height above the runway in ft"},
        {"speed_kt", &st.speed_kt, "an equivalent airspeed in kt"},
        {"heading_deg", &st.heading_deg, "a compass heading in degrees"},
        {"pitch_deg", &st.pitch_deg, "a pitch attitude in degrees"},
        {"temperature_offset_k", &s.temperature_offset_k, "a temperature offset in K"},
    };
    for (const NumberKey& k : numbers) {
        if (w != k.name) continue;
        if (!Number(line, 1, k.what, *k.value)) return false;
        if (k.positive && !(*k.value > 0.0))
            return Error(line,
                         std::string("expected ") + k.what + ", found '" + line.words[1] + "'");
        return End(line, 2);
    }
    if (w == "start") {
        if (line.words.size() < 2)
            return Error(line, "expected 'start cold', 'start hot' or 'start air'");
        const std::string& kind = line.words[1];
        if (kind == "cold") st.kind = StartKind::Cold;
        else if (kind == "hot") st.kind = StartKind::Hot;
        else if (kind == "air") st.kind = StartKind::Air;
        else return Error(line, "expected cold, hot or air after 'start', found '" + kind + "'");
        return End(line, 2);
    }
    if (w == "wind") {
        return Number(line, 1, "the direction the wind blows from, degrees", s.wind_from_deg) &&
               Number(line, 2, "a wind speed in kt", s.wind_kt) && End(line, 3);
    }
    if (w == "aircraft") {
        if (line.words.size() < 2) return Error(line, "expected an aircraft definition file");
        s.aircraft_path = line.words[1];
        return End(line, 2);
    }
    handled = false;
    return true;
}

bool Parser::ParseAction(const TextLine& line, std::size_t i, Action& a) {
    if (i >= line.words.size()) return Error(line, "expected an action after the trigger");
    const std::string& w = line.words[i];
    const std::size_t n = line.words.size();
    double v = 0.0;
    if (w == "command") {
        // command N [value] | command N panel P position
        double number;
        if (!Number(line, i + 1, "a command number", number)) return false;
        a.kind = ActionKind::Command;
        a.command = static_cast<int>(number);
        if (i + 2 >= n) {
            a.value = 1.0f;
            return true;
        }
        if (line.words[i + 2] == "panel") {
            double panel, position;
            if (!Number(line, i + 3, "a panel number", panel) ||
                !Number(line, i + 4, "a switch position", position))
                return false;
            if (position < -2.0 || position >= 6.0)
                return Error(line, "expected a switch position from -2 to below 6");
            a.value = PanelValue(static_cast<int>(panel), position);
            return End(line, i + 5);
        }
        if (!Number(line, i + 2, "a command value or 'panel'", v)) return false;
        a.value = static_cast<float>(v);
        return End(line, i + 3);
    }
    const struct {
        const char* name;
        Axis axis;
        double lo, hi;
    } axes[] = {{"pitch", Axis::Pitch, -1, 1},    {"roll", Axis::Roll, -1, 1},
                {"yaw", Axis::Yaw, -1, 1},        {"throttle", Axis::Throttle, 0, 1},
                {"brakes", Axis::Brakes, 0, 1}};
    for (const auto& ax : axes) {
        if (w != ax.name) continue;
        char what[64];
        std::snprintf(what, sizeof what, "a %s value from %g to %g", ax.name, ax.lo, ax.hi);
        if (!Number(line, i + 1, what, v)) return false;
        if (v < ax.lo || v > ax.hi) return Error(line, std::string("expected ") + what);
        a.kind = ActionKind::Axis;
        a.axis = ax.axis;
        a.value = static_cast<float>(v);
        return End(line, i + 2);
    }
    if (w == "gear") {
        const std::string p = i + 1 < n ? line.words[i + 1] : "";
        if (p != "up" && p != "down") return Error(line, "expected 'gear up' or 'gear down'");
        a.kind = ActionKind::Command;
        a.command = kCommandGearHandle;
        a.value = PanelValue(kGearPanel, p == "down" ? 1.0 : 0.0);
        return End(line, i + 2);
    }
    if (w == "flaps") {
        if (!Number(line, i + 1, "a flap lever position from 0 to 1", v)) return false;
        if (v < 0.0 || v > 1.0) return Error(line, "expected a flap lever position from 0 to 1");
        a.kind = ActionKind::Command;
        a.command = kCommandFlapLever;
        a.value = static_cast<float>(v);
        return End(line, i + 2);
    }
    if (w == "speedbrake") {
        const std::string p = i + 1 < n ? line.words[i + 1] : "";
        a.kind = ActionKind::Command;
        a.command = kCommandSpeedBrake;
        if (p == "out") a.value = 1.0f;
        else if (p == "hold") a.value = 0.0f;
        else if (p == "in") a.value = -1.0f;
        else return Error(line, "expected 'speedbrake out', 'speedbrake hold' or 'speedbrake in'");
        return End(line, i + 2);
    }
    if (w == "hold") {
        const std::string m = i + 1 < n ? line.words[i + 1] : "";
        a.kind = ActionKind::Hold;
        const struct {
            const char* name;
            Mode mode;
            const char* what;  // nullptr: no target
        } modes[] = {{"pitch", Mode::Pitch, "a pitch attitude in degrees"},
                     {"altitude", Mode::Altitude, "an altitude in ft"},
                     {"vs", Mode::VerticalSpeed, "a vertical speed in ft/min"},
                     {"glidepath", Mode::Glidepath, "a glide-path angle in degrees"},
                     {"pitchspeed", Mode::SpeedOnPitch, "an equivalent airspeed in kt"},
                     {"heading", Mode::Heading, "a compass heading in degrees"},
                     {"track", Mode::Track, nullptr},
                     {"wings", Mode::WingsLevel, nullptr},
                     {"speed", Mode::Speed, "an equivalent airspeed in kt"}};
        for (const auto& md : modes) {
            if (m != md.name) continue;
            a.mode = md.mode;
            if (md.what == nullptr) return End(line, i + 2);
            return Number(line, i + 2, md.what, a.target) && End(line, i + 3);
        }
        return Error(line, "expected a mode after 'hold': pitch, altitude, vs, glidepath, "
                           "pitchspeed, heading, track, wings or speed");
    }
    if (w == "release") {
        const std::string g = i + 1 < n ? line.words[i + 1] : "";
        a.kind = ActionKind::Release;
        if (g == "vertical") a.group = ModeGroup::Vertical;
        else if (g == "lateral") a.group = ModeGroup::Lateral;
        else if (g == "speed") a.group = ModeGroup::Speed;
        else if (g == "all") a.group = ModeGroup::All;
        else return Error(line, "expected vertical, lateral, speed or all after 'release'");
        return End(line, i + 2);
    }
    if (w == "mark") {
        a.kind = ActionKind::Mark;
        for (std::size_t k = i + 1; k < n; ++k) a.text += (k > i + 1 ? " " : "") + line.words[k];
        if (a.text.empty()) return Error(line, "expected a text after 'mark'");
        return true;
    }
    if (w == "stop") {
        a.kind = ActionKind::Stop;
        return End(line, i + 1);
    }
    return Error(line, "expected an action (command, pitch, roll, yaw, throttle, brakes, gear, "
                       "flaps, speedbrake, hold, release, mark, stop), found '" + w + "'");
}

bool Parser::Step(const TextLine& line) {
    ScenarioStep step;
    step.line = line.number;
    const std::string& w = line.words[0];
    std::size_t action_at = 0;
    if (w == "at" || w == "after") {
        step.trigger.kind = w == "at" ? TriggerKind::At : TriggerKind::After;
        if (!Number(line, 1, "a time in seconds", step.trigger.time_s)) return false;
        action_at = 2;
    } else if (w == "when") {
        step.trigger.kind = TriggerKind::When;
        if (line.words.size() < 4)
            return Error(line, "expected 'when <channel> < or > <value>'");
        step.trigger.channel = FindChannel(line.words[1].c_str());
        if (step.trigger.channel < 0)
            return Error(line, "expected a channel name of the time series, found '" +
                                   line.words[1] + "'");
        const std::string& op = line.words[2];
        if (op == "<") step.trigger.compare = Compare::Less;
        else if (op == ">") step.trigger.compare = Compare::Greater;
        else return Error(line, "expected < or >, found '" + op + "'");
        if (!Number(line, 3, "a value to compare with", step.trigger.value)) return false;
        action_at = 4;
    }
    if (action_at < line.words.size() && line.words[action_at] == ":") ++action_at;
    if (!ParseAction(line, action_at, step.action)) return false;
    s.steps.push_back(step);
    return true;
}

bool ParseLines(const std::vector<TextLine>& lines, const std::string& file, Scenario& out,
                ParseError& err) {
    out = Scenario{};
    out.name = file;
    Parser p{file, out, err};
    for (const TextLine& line : lines) {
        bool handled = false;
        if (out.steps.empty()) {
            if (!p.Header(line, handled)) return false;
            if (handled) continue;
        }
        if (!p.Step(line)) return false;
    }
    return true;
}

}  // namespace

bool ParseScenario(const std::string& path, Scenario& out, ParseError& err) {
    std::vector<TextLine> lines;
    if (!ReadTextLines(path, lines, err)) return false;
    return ParseLines(lines, path, out, err);
}

bool ParseScenarioText(const std::string& text, const std::string& name, Scenario& out,
                       ParseError& err) {
    std::vector<TextLine> lines;
    std::istringstream in(text);
    ReadTextLines(in, lines);
    return ParseLines(lines, name, out, err);
}

}  // namespace offline
