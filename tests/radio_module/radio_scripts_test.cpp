// Cockpit scripts as a cockpit developer writes them, run against the Tolvane module in real
// Lua 5.1 states with the stand-in host's devices: a whole cockpit's wiring, the same script
// in a second flight, and the mistakes scripts make. Each case checks what the script gets
// back, what the user is shown, what reaches standard output and the host calls, in order.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <lua.hpp>

#include "standin_host/radio_standin.h"
#include "tests/radio_module/radio_calls.h"
#include "tests/radio_module/script_env.h"

namespace {

using namespace rt;  // the test environment and its record of host calls
using M = standin::RadioMember;
using Calls = std::vector<Call>;
using Strings = std::vector<std::string>;

constexpr int kNoLink = 5;  // a device the host knows whose table has no link field

Strings Failure(int code) {
    return {"Error " + std::to_string(code) + " Initializing Radio",
            "Syntax: Tolvane(devices.UHF_RADIO, devices.INTERCOM, devices.ELECTRIC_SYSTEM)"};
}

std::string Address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

std::string Link(int n) { return "return GetDevice(" + std::to_string(n) + ").link\n"; }
std::string LinkText(int n) {
    return "return string.sub(tostring(GetDevice(" + std::to_string(n) + ").link) , 10)\n";
}
std::string Show(const std::string& message) {
    return "print_message_to_user('" + message + "')";
}

std::string Lines(const Strings& messages) {
    std::string out;
    for (const std::string& m : messages) out += m + "\n";
    return out;
}

Call Power(int radio, bool on) {
    return {M::PowerSwitch, standin::RadioPowerSwitch(radio), nullptr, on ? 1 : 0};
}

// The calls a member sees when a device that is no radio is handed over as one: it is
// connected (where the operation connects) and asked for a communicator it does not have.
Calls NotARadio(void* object, bool connect) {
    Calls calls;
    if (connect) calls.push_back({M::ConnectElectric, object, standin::DcBusWire(), 0});
    calls.push_back({M::GetCommunicator, object, nullptr, 0});
    return calls;
}

// One flight's cockpit: the stand-in host's devices in their first form and a new script
// state that has loaded the module. While no other state holds the module, the module starts
// from its empty state as well.
struct Cockpit {
    Cockpit() {
        standin::Reset();
        standin::ResetRadios();
        rt::AddStandinDevices(env);
        env.SetLink(kNoLink, nullptr);
    }
    // A call that must return normally; a script error fails the test.
    CallResult Run(const std::string& chunk) {
        CallResult r = env.Run(chunk);
        EXPECT_FALSE(r.raised) << chunk << " raised " << (r.values.empty() ? "" : r.values[0]);
        return r;
    }
    rt::ScriptEnv env;
};

// What one script call should give.
struct Expect {
    Strings values;
    Strings shown;
    std::string out;
    Calls calls;
};

void CheckCall(Cockpit& cockpit, const std::string& call, const Expect& e) {
    SCOPED_TRACE(call);
    const CallResult r = cockpit.Run("return " + call);
    EXPECT_EQ(r.values, e.values);
    EXPECT_EQ(r.shown, e.shown);
    EXPECT_EQ(r.out, e.out);
    EXPECT_EQ(TakeCalls(), e.calls);
}

// ---- a whole cockpit ----

// The main radio's script wires the cockpit: its own radio with Setup, three more radios with
// SetupRadios, the intercom, then switches the power on and off and keys every radio in turn
// before the selector goes back to none.
const char kCockpitScript[] = R"(
  devices.VHF_RADIO, devices.HF_RADIO, devices.AUX_RADIO = 12, 13, 14
  local seen = {}
  local function note(name, ...)
    local values = {}
    for i = 1, select('#', ...) do values[i] = tostring((select(i, ...))) end
    seen[#seen + 1] = name .. '=' .. table.concat(values, ',')
  end
  note('Setup', Tolvane.Setup(devices.UHF_RADIO, devices.INTERCOM, devices.ELECTRIC_SYSTEM))
  note('SetupRadios', Tolvane.SetupRadios(devices.ELECTRIC_SYSTEM, devices.INTERCOM, 3,
                                          devices.VHF_RADIO, devices.HF_RADIO, devices.AUX_RADIO))
  note('SetupIntercom', Tolvane.SetupIntercom(devices.INTERCOM))
  note('SetPower', Tolvane.SetPower(true))
  note('SetPower', Tolvane.SetPower(false))
  for radio = 1, 3 do note('PTT', Tolvane.PTT(radio)) end
  note('PTT', Tolvane.PTT(0))
  return table.concat(seen, ' ')
)";

const char kCockpitResults[] =
    "Setup=1 SetupRadios= SetupIntercom= SetPower= SetPower= PTT=1 PTT=1 PTT=1 PTT=0";

Calls CockpitCalls() {
    const Calls setup = WiringCalls(0, /*connect=*/true, /*current_before_power=*/true);
    const Calls radios = WiringCalls(1, true, false) + WiringCalls(2, true, false) +
                         WiringCalls(3, true, false);
    const Calls power{Power(0, true), Power(0, false)};
    return setup + radios + power + PttCalls(1) + PttCalls(2) + PttCalls(3);
}

Strings CockpitMessages() {
    return {"Intercom: 2 " + Address(standin::IntercomObject()), "PTT out of range"};
}

void CheckCockpitScript(Cockpit& cockpit) {
    const CallResult r = cockpit.Run(kCockpitScript);
    EXPECT_EQ(r.values, Strings{kCockpitResults});
    EXPECT_EQ(r.shown, CockpitMessages());
    EXPECT_EQ(r.out, Lines(CockpitMessages()));
    EXPECT_EQ(r.texts, (Strings{LinkText(11), LinkText(2), LinkText(3), Link(2), Link(3),
                                Link(12), Link(13), Link(14), Link(2),
                                Show(CockpitMessages()[0]), Show(CockpitMessages()[1])}));
    EXPECT_EQ(TakeCalls(), CockpitCalls());
    // Both setups that connect radios asked the electric system for DC bus 2, once each.
    EXPECT_EQ(standin::DcBusRequests(), 2);
    EXPECT_EQ(standin::LastDcBusRequest().object, standin::ElectricSystemObject());
    EXPECT_EQ(standin::LastDcBusRequest().bus, 2);
    EXPECT_FALSE(standin::RadioPowered(0));
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(standin::RadioPowered(k)) << k;
    EXPECT_EQ(standin::CurrentCommunicator(), standin::Communicator(3));
}

TEST(CockpitScript, WiresTheWholeCockpitTheSameWayInEachNewFlight) {
    for (int flight = 1; flight <= 2; ++flight) {
        SCOPED_TRACE("flight " + std::to_string(flight));
        Cockpit cockpit;
        CheckCockpitScript(cockpit);
        // Only this flight's three radios are listed: the earlier flight left nothing behind.
        CheckCall(cockpit, "Tolvane.PTT(4)",
                  {{"0"}, {"PTT out of range"}, "PTT out of range\n", {}});
    }
}

TEST(CockpitScript, TwoLiveScriptStatesShareOneWiring) {
    Cockpit first;
    CheckCockpitScript(first);
    rt::ScriptEnv second;  // a second device script while the first is still running
    rt::AddStandinDevices(second);
    standin::Reset();
    const CallResult r = second.Run(kCockpitScript);
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(r.values, Strings{kCockpitResults});
    EXPECT_EQ(r.shown, CockpitMessages());
    EXPECT_EQ(r.out, Lines(CockpitMessages()));
    EXPECT_EQ(TakeCalls(), CockpitCalls());
    // The second SetupRadios listed its radios after those of the first, in either state.
    CheckCall(first, "Tolvane.PTT(4)", {{"1"}, {}, "", PttCalls(1)});
    const CallResult sixth = second.Run("return Tolvane.PTT(6)");
    EXPECT_EQ(sixth.values, Strings{"1"});
    EXPECT_EQ(TakeCalls(), PttCalls(3));
    CheckCall(first, "Tolvane.PTT(7)", {{"0"}, {"PTT out of range"}, "PTT out of range\n", {}});
}

TEST(CockpitScript, TheWiringOutlivesTheStateThatMadeItWhileAnotherHoldsTheModule) {
    rt::ScriptEnv second;
    rt::AddStandinDevices(second);
    {
        Cockpit first;
        CheckCockpitScript(first);
    }
    const CallResult r = second.Run("return Tolvane.PTT(3)");
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(r.values, Strings{"1"});
    EXPECT_EQ(TakeCalls(), PttCalls(3));
    EXPECT_EQ(second.Run("return Tolvane.PTT(4)").values, Strings{"0"});
}

// A display that calls back into the module while a setup is reporting: the inner call runs
// to its end, and the outer one goes on where it was.
TEST(CockpitScript, ADisplayThatCallsTheModuleAgain) {
    Cockpit cockpit;
    cockpit.Run("print_message_to_user = function(m) Tolvane.SetupRadios(3, 2, 1, 11) end");
    const CallResult r = cockpit.Run("return Tolvane.SetupRadios(3, 2, 3, 98, 12, 97)");
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.out, "Error in Radio 1 Setup\nError in Radio 3 Setup\n");
    EXPECT_EQ(TakeCalls(), WiringCalls(0, true, false) + WiringCalls(1, true, false) +
                               WiringCalls(0, true, false));
    const int listed[] = {0, 1, 0};
    for (int n = 1; n <= 3; ++n)
        CheckCall(cockpit, "Tolvane.PTT(" + std::to_string(n) + ")",
                  {{"1"}, {}, "", PttCalls(listed[n - 1])});
}

// ---- script mistakes ----

// Expressions that the script engine's integer reading turns into a number whose low 32 bits
// are zero; the module must read them as no device number at all.
TEST(ScriptMistakes, HugeAndNotANumberReadAsZeroOnThisEngine) {
    rt::ScriptEnv env(false);
    for (const char* number : {"1e300", "-1e300", "0/0", "2^53", "2^32", "-2^32"}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(luaL_dostring(env.state(), (std::string("return ") + number).c_str()), 0);
        EXPECT_EQ(static_cast<std::uint32_t>(lua_tointeger(env.state(), -1)), 0u);
        lua_settop(env.state(), 0);
    }
}

TEST(ScriptMistakes, CallsBeforeAnySetup) {
    const Expect out_of_range{{"0"}, {"PTT out of range"}, "PTT out of range\n", {}};
    const Expect nothing{{}, {}, "", {}};
    struct Row {
        const char* call;
        Expect expect;
    };
    const Row rows[] = {
        {"Tolvane.PTT()", out_of_range},
        {"Tolvane.PTT(1)", out_of_range},
        {"Tolvane.PTT(nil)", out_of_range},
        {"Tolvane.PTT(1, 2, 3)", out_of_range},
        {"Tolvane.SetPower(true)", nothing},
        {"Tolvane.SetPower(false)", nothing},
        {"Tolvane.SetPower(true, true, true)", nothing},
        {"Tolvane.EOapp()", nothing},
        {"Tolvane.EOapp(11, 'x', {})", nothing},
    };
    for (const Row& row : rows) {
        Cockpit cockpit;
        CheckCall(cockpit, row.call, row.expect);
        // Nothing was set up by the call: no power switch, no radio listed.
        CheckCall(cockpit, "Tolvane.SetPower(true)", nothing);
        CheckCall(cockpit, "Tolvane.PTT(1)", out_of_range);
    }
}

TEST(ScriptMistakes, SetupArguments) {
    struct Row {
        const char* call;
        int code;
        std::function<Calls()> calls;  // null: the host sees nothing
    };
    const auto wired = [] { return WiringCalls(0, true, true); };
    const Row rows[] = {
        {"Tolvane.Setup()", -1, nullptr},
        {"Tolvane.Setup(nil, nil, nil)", -1, nullptr},
        {"Tolvane.Setup(11, 2)", -1, nullptr},
        {"Tolvane.Setup('UHF_RADIO', 2, 3)", -1, nullptr},
        {"Tolvane.Setup({}, 2, 3)", -1, nullptr},
        {"Tolvane.Setup(true, 2, 3)", -1, nullptr},
        {"Tolvane.Setup(11, 2, 0/0)", -1, nullptr},
        {"Tolvane.Setup(1e300, 2, 3)", -1, nullptr},
        {"Tolvane.Setup(11, -1e300, 3)", -1, nullptr},
        {"Tolvane.Setup(11, 2, 2^53)", -1, nullptr},
        // A misspelt device name is nil.
        {"Tolvane.Setup(devices.UHF, devices.INTERCOM, devices.ELECTRIC_SYSTEM)", -1, nullptr},
        // Called with a colon, the module table arrives as the radio.
        {"Tolvane:Setup(11, 2, 3)", -1, nullptr},
        {"Tolvane.Setup(99, 2, 3)", -2, nullptr},
        {"Tolvane.Setup(11, 99, 3)", -2, nullptr},
        {"Tolvane.Setup(11, 2, 99)", -2, nullptr},
        {"Tolvane.Setup(-11, 2, 3)", -2, nullptr},
        {"Tolvane.Setup(11, 2, 2^31)", -2, nullptr},  // the lowest int: no such device
        {"Tolvane.Setup(5, 2, 3)", -2, nullptr},
        {"Tolvane.Setup(11, 5, 3)", -2, nullptr},
        {"Tolvane.Setup(11, 2, 5)", -2, nullptr},
        // Devices that are no radios, handed over as the radio.
        {"Tolvane.Setup(2, 2, 3)", -4,
         [] { return NotARadio(standin::IntercomObject(), true); }},
        {"Tolvane.Setup(3, 2, 3)", -4,
         [] { return NotARadio(standin::ElectricSystemObject(), true); }},
        {"Tolvane.Setup(11, 2, 3, 'extra', nil, {})", 1, wired},
        {"Tolvane.Setup(11.9, 2.5, 3.1)", 1, wired},
        {"Tolvane.Setup(2^32 + 11, 2, 3)", 1, wired},
        {"Tolvane.Setup('11', '2', '3')", 1, wired},  // numeric text converts
    };
    for (const Row& row : rows) {
        Cockpit cockpit;
        const Calls calls = row.calls ? row.calls() : Calls{};
        if (row.code == 1) {
            CheckCall(cockpit, row.call, {{"1"}, {}, "", calls});
            // Setup made radio 1 the radio that SetPower switches.
            CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {Power(0, true)}});
        } else {
            CheckCall(cockpit, row.call,
                      {{std::to_string(row.code)}, Failure(row.code), "", calls});
            CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {}});
        }
    }
}

// The texts run in the script state carry the device numbers as read: the low 32 bits of
// the engine's integer, in decimal.
TEST(ScriptMistakes, TheTextsRunCarryTheNumbersAsRead) {
    const std::string intercom = "Intercom: 2 " + Address(standin::IntercomObject());
    const std::string lowest = "Intercom: -2147483648 " + Address(nullptr);
    struct Row {
        const char* call;
        Strings texts;
    } const rows[] = {
        {"Tolvane.Setup(11.9, 2.5, '3')", {LinkText(11), LinkText(2), LinkText(3)}},
        {"Tolvane.Setup(2^32 + 11, -2, 3)",
         {LinkText(11), LinkText(-2), LinkText(3), Show(Failure(-2)[0]), Show(Failure(-2)[1])}},
        {"Tolvane.Setup(11, 2, nil)", {Show(Failure(-1)[0]), Show(Failure(-1)[1])}},
        {"Tolvane.SetupIntercom(2^31)",
         {Link(-2147483648), Show(lowest), Show(Failure(-2)[0]), Show(Failure(-2)[1])}},
        {"Tolvane.SetupIntercom(2^32 + 2, 99)", {Link(2), Show(intercom)}},
        {"Tolvane.SetupRadios(3.5, '2', 2, 11.2, -12, 13)",
         {Link(2), Link(3), Link(11), Link(-12), Show("Error in Radio 2 Setup")}},
        {"Tolvane.SetupRadios(3, 2, -1, 11)", {Link(2), Link(3)}},
        {"Tolvane.SetupRadio(99)", {"return GetSelf().link"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Cockpit cockpit;
        EXPECT_EQ(cockpit.Run(std::string("return ") + row.call).texts, row.texts);
    }
}

TEST(ScriptMistakes, SetupRadiosArguments) {
    struct Row {
        const char* call;
        Strings values;
        Strings shown;
        std::function<Calls()> calls;
        std::vector<int> listed;  // the stand-in radios PTT 1, 2, ... now transmit on
        bool intercom;            // the call left an intercom for PTT
    };
    const auto radios = [](std::vector<int> ks) {
        return [ks] {
            Calls calls;
            for (int k : ks) calls = calls + WiringCalls(k, true, false);
            return calls;
        };
    };
    const Strings none{};
    const Row rows[] = {
        {"Tolvane.SetupRadios()", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(3, 2)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(nil, 2, 1, 11)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(3, 2, 'two', 11, 12)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(3, 2, 0/0, 11)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(3, 2, 1e300, 11)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(3, 2, -1e300, 11)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane:SetupRadios(3, 2, 1, 11)", {"-1"}, Failure(-1), nullptr, {}, false},
        {"Tolvane.SetupRadios(3, 2, -5, 11)", {}, none, nullptr, {}, true},
        {"Tolvane.SetupRadios(3, 2, -2^31, 11)", {}, none, nullptr, {}, true},
        {"Tolvane.SetupRadios(3, 2, 1, 11, 12, 13)", {}, none, radios({0}), {0}, true},
        {"Tolvane.SetupRadios(3, 2, 2^32 + 1, 11, 12)", {}, none, radios({0}), {0}, true},
        {"Tolvane.SetupRadios(3, 2, 1, 2^32 + 12)", {}, none, radios({1}), {1}, true},
        {"Tolvane.SetupRadios(3, 2, 1.9, 11, 12)", {}, none, radios({0}), {0}, true},
        {"Tolvane.SetupRadios('3', '2', '2', '11', '12')", {}, none, radios({0, 1}), {0, 1},
         true},
        // A nil or a name in the list: device 0, which the host does not know.
        {"Tolvane.SetupRadios(3, 2, 2, 11, nil, 12)", {}, {"Error in Radio 2 Setup"},
         radios({0}), {0}, true},
        {"Tolvane.SetupRadios(3, 2, 3, 11, nil, 12)", {}, {"Error in Radio 2 Setup"},
         radios({0, 1}), {0, 1}, true},
        {"Tolvane.SetupRadios(3, 2, 2, 11, 'VHF')", {}, {"Error in Radio 2 Setup"},
         radios({0}), {0}, true},
        {"Tolvane.SetupRadios(3, 2, 1, -11)", {}, {"Error in Radio 1 Setup"}, nullptr, {},
         true},
        {"Tolvane.SetupRadios(3, 2, 1, 5)", {}, {"Error in Radio 1 Setup"}, nullptr, {}, true},
        // Devices that are no radios in the radio list are connected, then passed over.
        {"Tolvane.SetupRadios(3, 2, 3, 2, 3, 12)", {}, none,
         [] {
             return NotARadio(standin::IntercomObject(), true) +
                    NotARadio(standin::ElectricSystemObject(), true) +
                    WiringCalls(1, true, false);
         },
         {1}, true},
        // No electric system, so no bus: the first radio found stops the call.
        {"Tolvane.SetupRadios(99, 2, 1, 11)", {"-3"}, Failure(-3), nullptr, {}, true},
        {"Tolvane.SetupRadios(5, 2, 2, 98, 11)", {"-3"},
         Strings{"Error in Radio 1 Setup"} + Failure(-3), nullptr, {}, true},
        {"Tolvane.SetupRadios(99, 2, 1, 98)", {}, {"Error in Radio 1 Setup"}, nullptr, {},
         true},
        // No intercom: the radios are wired and listed, then the call fails.
        {"Tolvane.SetupRadios(3, 99, 1, 11)", {"-2"}, Failure(-2), radios({0}), {0}, false},
        {"Tolvane.SetupRadios(3, 5, 2, 98, 11)", {"-2"},
         Strings{"Error in Radio 1 Setup"} + Failure(-2), radios({0}), {0}, false},
    };
    for (const Row& row : rows) {
        Cockpit cockpit;
        std::string out;  // only the messages that are no setup failure reach standard output
        for (const std::string& m : row.shown)
            if (m.rfind("Error in Radio ", 0) == 0) out += m + "\n";
        CheckCall(cockpit, row.call,
                  {row.values, row.shown, out, row.calls ? row.calls() : Calls{}});
        SCOPED_TRACE(row.call);
        for (std::size_t n = 1; n <= row.listed.size(); ++n) {
            const std::string ptt = "Tolvane.PTT(" + std::to_string(n) + ")";
            if (row.intercom)
                CheckCall(cockpit, ptt, {{"1"}, {}, "", PttCalls(row.listed[n - 1])});
            else
                CheckCall(cockpit, ptt, {{"0"}, {}, "", {}});
        }
        CheckCall(cockpit, "Tolvane.PTT(" + std::to_string(row.listed.size() + 1) + ")",
                  {{"0"}, {"PTT out of range"}, "PTT out of range\n", {}});
    }
}

TEST(ScriptMistakes, SetupRadiosTwiceWithDifferentCounts) {
    struct Row {
        const char* first;
        const char* second;
        std::vector<int> listed;
    } const rows[] = {
        {"Tolvane.SetupRadios(3, 2, 1, 11)", "Tolvane.SetupRadios(3, 2, 3, 12, 13, 14)",
         {0, 1, 2, 3}},
        {"Tolvane.SetupRadios(3, 2, 3, 12, 13, 14)", "Tolvane.SetupRadios(3, 2, 1, 11)",
         {1, 2, 3, 0}},
        {"Tolvane.SetupRadios(3, 2, 2, 11, 12)", "Tolvane.SetupRadios(3, 2, 4, 12, 11)",
         {0, 1, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + "; " + row.second);
        Cockpit cockpit;
        EXPECT_TRUE(cockpit.Run(std::string("return ") + row.first).values.empty());
        EXPECT_TRUE(cockpit.Run(std::string("return ") + row.second).values.empty());
        TakeCalls();
        for (std::size_t n = 1; n <= row.listed.size(); ++n)
            CheckCall(cockpit, "Tolvane.PTT(" + std::to_string(n) + ")",
                      {{"1"}, {}, "", PttCalls(row.listed[n - 1])});
        CheckCall(cockpit, "Tolvane.PTT(" + std::to_string(row.listed.size() + 1) + ")",
                  {{"0"}, {"PTT out of range"}, "PTT out of range\n", {}});
    }
}

TEST(ScriptMistakes, SetupIntercomArguments) {
    struct Row {
        const char* call;
        int code;               // 0: success, no results
        std::string shown_as;   // what "Intercom: %d %p" shows; empty: not shown
    };
    const std::string intercom = Address(standin::IntercomObject());
    const std::string null = Address(nullptr);
    const Row rows[] = {
        {"Tolvane.SetupIntercom()", -1, ""},
        {"Tolvane.SetupIntercom(nil)", -1, ""},
        {"Tolvane.SetupIntercom('INTERCOM')", -1, ""},
        {"Tolvane.SetupIntercom({})", -1, ""},
        {"Tolvane.SetupIntercom(true)", -1, ""},
        {"Tolvane.SetupIntercom(0/0)", -1, ""},
        {"Tolvane.SetupIntercom(1e300)", -1, ""},
        {"Tolvane.SetupIntercom(devices.INTERCOMM)", -1, ""},
        {"Tolvane:SetupIntercom(2)", -1, ""},
        {"Tolvane.SetupIntercom(-2)", -2, "Intercom: -2 " + null},
        {"Tolvane.SetupIntercom(2^31)", -2, "Intercom: -2147483648 " + null},
        {"Tolvane.SetupIntercom(5)", -2, "Intercom: 5 " + null},
        {"Tolvane.SetupIntercom(99)", -2, "Intercom: 99 " + null},
        {"Tolvane.SetupIntercom(2, 3, 4)", 0, "Intercom: 2 " + intercom},
        {"Tolvane.SetupIntercom(2, nil)", 0, "Intercom: 2 " + intercom},
        {"Tolvane.SetupIntercom(2^32 + 2)", 0, "Intercom: 2 " + intercom},
        {"Tolvane.SetupIntercom(2.7)", 0, "Intercom: 2 " + intercom},
        {"Tolvane.SetupIntercom('2')", 0, "Intercom: 2 " + intercom},
    };
    for (const Row& row : rows) {
        Cockpit cockpit;
        // Radio 1 listed without an intercom, so PTT shows whether the call set one.
        ASSERT_EQ(cockpit.Run("return Tolvane.SetupRadios(3, 99, 1, 11)").values,
                  Strings{"-2"});
        TakeCalls();
        Strings shown;
        std::string out;
        if (!row.shown_as.empty()) {
            shown.push_back(row.shown_as);
            out = row.shown_as + "\n";
        }
        if (row.code != 0) shown = shown + Failure(row.code);
        CheckCall(cockpit, row.call,
                  {row.code != 0 ? Strings{std::to_string(row.code)} : Strings{}, shown, out,
                   {}});
        SCOPED_TRACE(row.call);
        if (row.code == 0)
            CheckCall(cockpit, "Tolvane.PTT(1)", {{"1"}, {}, "", PttCalls(0)});
        else
            CheckCall(cockpit, "Tolvane.PTT(1)", {{"0"}, {}, "", {}});
    }
}

TEST(ScriptMistakes, SetupRadioFromScriptsOfOtherDevices) {
    struct Row {
        int self;
        const char* call;
        Strings shown;
        std::function<Calls()> calls;
    };
    const Row rows[] = {
        {13, "Tolvane.SetupRadio()", {}, [] { return WiringCalls(2, false, false); }},
        {11, "Tolvane.SetupRadio(12, 2, 3)", {}, [] { return WiringCalls(0, false, false); }},
        {11, "Tolvane:SetupRadio()", {}, [] { return WiringCalls(0, false, false); }},
        {2, "Tolvane.SetupRadio()", {},
         [] { return NotARadio(standin::IntercomObject(), false); }},
        {99, "Tolvane.SetupRadio()", {"Error in Radio Setup"}, nullptr},
        {kNoLink, "Tolvane.SetupRadio()", {"Error in Radio Setup"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.self);
        Cockpit cockpit;
        cockpit.env.SetSelf(row.self);
        CheckCall(cockpit, row.call, {{}, row.shown, Lines(row.shown),
                                      row.calls ? row.calls() : Calls{}});
        // SetupRadio lists no radio and leaves no power switch.
        CheckCall(cockpit, "Tolvane.PTT(1)",
                  {{"0"}, {"PTT out of range"}, "PTT out of range\n", {}});
        CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {}});
    }
}

TEST(ScriptMistakes, SetPowerTakesTheTruthOfItsFirstArgument) {
    Cockpit cockpit;
    ASSERT_EQ(cockpit.Run("return Tolvane.Setup(11, 2, 3)").values, Strings{"1"});
    TakeCalls();
    struct Row {
        const char* call;
        int passed;  // -1: nothing passed on; else the state passed on
    } const rows[] = {
        {"Tolvane.SetPower(false)", -1},       // the last state passed on is still off
        {"Tolvane.SetPower(0)", 1},            // 0 is true in Lua
        {"Tolvane.SetPower('off')", -1},       // so is any string
        {"Tolvane.SetPower(nil)", 0},
        {"Tolvane.SetPower()", -1},
        {"Tolvane.SetPower(0/0)", 1},
        {"Tolvane.SetPower(false, true)", 0},  // only the first argument counts
        {"Tolvane.SetPower({})", 1},
        {"Tolvane.SetPower(nil, true)", 0},
        {"Tolvane:SetPower(false)", 1},        // the module table arrives first
    };
    for (const Row& row : rows)
        CheckCall(cockpit, row.call,
                  {{}, {}, "", row.passed < 0 ? Calls{} : Calls{Power(0, row.passed == 1)}});
}

TEST(ScriptMistakes, ALaterSetupMovesSetPowerToItsRadio) {
    Cockpit cockpit;
    CheckCall(cockpit, "Tolvane.Setup(11, 2, 3)", {{"1"}, {}, "", WiringCalls(0, true, true)});
    CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {Power(0, true)}});
    CheckCall(cockpit, "Tolvane.Setup(12, 2, 3)", {{"1"}, {}, "", WiringCalls(1, true, true)});
    // The state passed on last is on, whichever radio it went to.
    CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {}});
    CheckCall(cockpit, "Tolvane.SetPower(false)", {{}, {}, "", {Power(1, false)}});
    // A Setup that fails keeps the switch of the last one that succeeded.
    CheckCall(cockpit, "Tolvane.Setup(2, 2, 3)",
              {{"-4"}, Failure(-4), "", NotARadio(standin::IntercomObject(), true)});
    CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {Power(1, true)}});
}

// A radio whose power-switch table holds no operation is wired all the same, without the
// switch: nothing is called through the empty entry.
TEST(ScriptMistakes, ARadioWithoutPowerSwitchOperationIsWiredWithoutIt) {
    const auto without_switch = [](int k, bool connect, bool current_before_power) {
        Calls calls;
        for (const Call& c : WiringCalls(k, connect, current_before_power))
            if (c.member != M::PowerSwitch) calls.push_back(c);
        return calls;
    };
    struct Row {
        const char* call;
        Strings values;
        std::function<Calls()> calls;
        int listed;  // radios PTT reaches afterwards
    } const rows[] = {
        {"Tolvane.SetupRadios(3, 2, 2, 11, 12)", {},
         [&] { return without_switch(0, true, false) + WiringCalls(1, true, false); }, 2},
        {"Tolvane.SetupRadio()", {}, [&] { return without_switch(0, false, false); }, 0},
        {"Tolvane.Setup(11, 2, 3)", {"1"}, [&] { return without_switch(0, true, true); }, 0},
    };
    for (const Row& row : rows) {
        Cockpit cockpit;
        standin::SetPowerSwitchOpPresent(0, false);
        CheckCall(cockpit, row.call, {row.values, {}, "", row.calls()});
        SCOPED_TRACE(row.call);
        CheckCall(cockpit, "Tolvane.SetPower(true)", {{}, {}, "", {}});
        for (int n = 1; n <= row.listed; ++n)
            CheckCall(cockpit, "Tolvane.PTT(" + std::to_string(n) + ")",
                      {{"1"}, {}, "", PttCalls(n - 1)});
    }
}

TEST(ScriptMistakes, PttArguments) {
    struct Row {
        const char* call;
        int radio;  // the stand-in radio transmitted on; -1: out of range
    } const rows[] = {
        {"Tolvane.PTT()", 0},
        {"Tolvane.PTT(1.9)", 0},
        {"Tolvane.PTT(2.5)", 1},
        {"Tolvane.PTT('2')", 1},
        {"Tolvane.PTT(2, 'extra')", 1},
        {"Tolvane.PTT(2^32 + 2)", 1},
        {"coroutine.wrap(function() return Tolvane.PTT(2) end)()", 1},
        {"Tolvane.PTT(0.5)", -1},
        {"Tolvane.PTT(-0.5)", -1},
        {"Tolvane.PTT(3)", -1},
        {"Tolvane.PTT(-1)", -1},
        {"Tolvane.PTT(nil)", -1},
        {"Tolvane.PTT(true)", -1},
        {"Tolvane.PTT('VHF')", -1},
        {"Tolvane.PTT({})", -1},
        {"Tolvane.PTT(0/0)", -1},
        {"Tolvane.PTT(1e300)", -1},
        {"Tolvane.PTT(-1e300)", -1},
        {"Tolvane.PTT(2^53)", -1},
        {"Tolvane.PTT(2^31 - 1)", -1},
        {"Tolvane.PTT(-2^31)", -1},
        {"Tolvane:PTT(2)", -1},
    };
    Cockpit cockpit;
    ASSERT_TRUE(cockpit.Run("return Tolvane.SetupRadios(3, 2, 2, 11, 12)").values.empty());
    TakeCalls();
    for (const Row& row : rows) {
        if (row.radio < 0)
            CheckCall(cockpit, row.call,
                      {{"0"}, {"PTT out of range"}, "PTT out of range\n", {}});
        else
            CheckCall(cockpit, row.call, {{"1"}, {}, "", PttCalls(row.radio)});
    }
}

// Which failed calls still leave an intercom for PTT: each looks the intercom up, and stores
// what it found, only once it has got past its argument checks.
TEST(ScriptMistakes, WhatAFailedSetupLeavesForPtt) {
    const char* with_intercom = "Tolvane.SetupRadios(3, 2, 1, 11)";
    const char* without_intercom = "Tolvane.SetupRadios(3, 99, 1, 11)";
    struct Row {
        const char* before;  // lists stand-in radio 0 for PTT 1
        const char* call;
        Strings values;
        bool presses;  // PTT 1 afterwards transmits on radio 1
    } const rows[] = {
        {with_intercom, "Tolvane.Setup(0, 99, 3)", {"-1"}, true},
        {with_intercom, "Tolvane.SetupIntercom(0)", {"-1"}, true},
        {with_intercom, "Tolvane.SetupRadios(0, 99, 1, 12)", {"-1"}, true},
        {with_intercom, "Tolvane.SetupRadios(99, 99, 1, 11)", {"-3"}, false},
        {with_intercom, "Tolvane.Setup(11, 99, 99)", {"-2"}, false},
        {with_intercom, "Tolvane.SetupRadio()", {}, true},
        {with_intercom, "Tolvane.SetPower(true)", {}, true},
        {with_intercom, "Tolvane.EOapp(99)", {}, true},
        {without_intercom, "Tolvane.Setup(99, 2, 3)", {"-2"}, true},
        {without_intercom, "Tolvane.Setup(11, 2, 99)", {"-2"}, true},
        {without_intercom, "Tolvane.Setup(2, 2, 3)", {"-4"}, true},
        {without_intercom, "Tolvane.SetupRadios(99, 2, 1, 11)", {"-3"}, true},
        {without_intercom, "Tolvane.SetupRadio()", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.before) + "; " + row.call);
        Cockpit cockpit;
        cockpit.Run(row.before);
        EXPECT_EQ(cockpit.Run(std::string("return ") + row.call).values, row.values);
        TakeCalls();
        if (row.presses)
            CheckCall(cockpit, "Tolvane.PTT(1)", {{"1"}, {}, "", PttCalls(0)});
        else
            CheckCall(cockpit, "Tolvane.PTT(1)", {{"0"}, {}, "", {}});
    }
}

// A display that itself writes to standard output, as a developer's desk set-up may have it:
// each message is shown first, then the module's own line follows; setup failures only show.
TEST(ScriptMistakes, TheModulesLineFollowsWhatTheUserWasShown) {
    Cockpit cockpit;
    cockpit.Run("print_message_to_user = function(m) io.write('shown: ', m, '\\n') end");
    struct Row {
        const char* call;
        Strings values;
        std::string out;
    };
    const std::string null = Address(nullptr);
    const Row rows[] = {
        {"Tolvane.PTT(5)", {"0"}, "shown: PTT out of range\nPTT out of range\n"},
        {"Tolvane.SetupIntercom(99)", {"-2"},
         "shown: Intercom: 99 " + null + "\nIntercom: 99 " + null + "\nshown: " +
             Failure(-2)[0] + "\nshown: " + Failure(-2)[1] + "\n"},
        {"Tolvane.SetupRadios(3, 2, 2, 98, 11)", {},
         "shown: Error in Radio 1 Setup\nError in Radio 1 Setup\n"},
        {"Tolvane.Setup(0, 2, 3)", {"-1"},
         "shown: " + Failure(-1)[0] + "\nshown: " + Failure(-1)[1] + "\n"},
    };
    for (const Row& row : rows) {
        TakeCalls();
        SCOPED_TRACE(row.call);
        const CallResult r = cockpit.Run(std::string("return ") + row.call);
        EXPECT_EQ(r.values, row.values);
        EXPECT_TRUE(r.shown.empty()) << "the test environment's display was replaced";
        EXPECT_EQ(r.out, row.out);
    }
}

// Whatever a script passes, each function answers in its own form and raises nothing, also
// when the cockpit is already wired and the host's members are really called.
TEST(ScriptMistakes, EveryFunctionAnswersInItsFormWhateverItIsGiven) {
    const char* arguments[] = {
        "", "nil", "false", "true", "'x'", "''", "\"it's\"", "{}", "print", "io.stdout",
        "coroutine.create(function() end)", "1e300", "-1e300", "0/0", "1/0", "-1/0", "2^31",
        "-2^31", "2^63", "-1", "0.5", "string.rep('9', 5000)", "11, 2, 3", "3, 2, 2, 11, 12",
        "3, 2, 2^31 - 1, 11, 12", "3, 2, 4, 11, 99, 2, 3", "nil, nil, nil, nil",
        "3, 2, 190, unpack((function() local t = {} for i = 1, 190 do t[i] = 11 + i % 4 end "
        "return t end)())",
        "3, 2, 7900, unpack((function() local t = {} for i = 1, 7900 do t[i] = 12 end "
        "return t end)())",
        "setmetatable({}, {__index = function() error('no') end, "
        "__tostring = function() error('no') end})",
    };
    struct Function {
        const char* name;
        std::set<std::string> results;  // each answer it may give, its values joined
    } const functions[] = {
        {"Setup", {"1", "-1", "-2", "-3", "-4"}},
        {"SetupRadio", {""}},
        {"SetupRadios", {"", "-1", "-2", "-3"}},
        {"SetupIntercom", {"", "-1", "-2"}},
        {"SetPower", {""}},
        {"PTT", {"0", "1"}},
        {"EOapp", {""}},
    };
    Cockpit cockpit;
    ASSERT_EQ(cockpit.Run(kCockpitScript).values, Strings{kCockpitResults});
    for (const Function& f : functions)
        for (const char* a : arguments) {
            const std::string call = std::string("Tolvane.") + f.name + "(" + a + ")";
            SCOPED_TRACE(call);
            const CallResult r = cockpit.env.Run("return " + call);
            EXPECT_FALSE(r.raised) << (r.values.empty() ? "" : r.values[0]);
            std::string joined;
            for (const std::string& v : r.values) joined += (joined.empty() ? "" : ",") + v;
            EXPECT_EQ(f.results.count(joined), 1u) << "answered '" << joined << "'";
            // Standard output carries only messages that were also shown, never the setup
            // failure texts.
            std::set<std::string> shown(r.shown.begin(), r.shown.end());
            std::string line;
            for (char c : r.out) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                EXPECT_EQ(shown.count(line), 1u) << line;
                EXPECT_EQ(line.find("Initializing Radio"), std::string::npos) << line;
                EXPECT_EQ(line.find("Syntax:"), std::string::npos) << line;
                line.clear();
            }
            EXPECT_EQ(line, "") << "standard output ends with a newline";
        }
    TakeCalls();
}

}  // namespace
