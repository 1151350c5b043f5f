#include "avionics/warning_lights.h"

#include <array>
#include <cstring>
#include <initializer_list>

#include "systems/electrical.h"

namespace kestrum {

namespace {

enum class FlagClass { Warning, Caution, Indication };

constexpr FlagClass kWarning = FlagClass::Warning;
constexpr FlagClass kCaution = FlagClass::Caution;
constexpr FlagClass kIndication = FlagClass::Indication;

constexpr int kMaxLampArgs = 5;

// One lamp per flag; one lamp may drive several cockpit draw arguments.
struct FlagLamp {
    int flag;
    FlagClass kind;
    int args[kMaxLampArgs];
    int arg_count;

    constexpr FlagLamp(int f, FlagClass k, std::initializer_list<int> a)
        : flag(f), kind(k), args{}, arg_count(0) {
        for (int arg : a) args[arg_count++] = arg;
    }
};

// Rows with no setter ("never set") keep their lamp dark.
constexpr FlagLamp kFlagLamps[kFlagCount] = {
    {0,  kWarning,    {157}},  // engine: exhaust temperature above 669
    {1,  kWarning,    {130}},  // never set
    {2,  kWarning,    {146}},  // never set
    {3,  kWarning,    {151}},  // step: cabin altitude above 7467.6 m
    {4,  kWarning,    {147}},  // engine: exhaust temperature above 650 or N1 at least 112
    {5,  kWarning,    {148}},  // engine: engine speed below 25
    {6,  kWarning,    {149}},  // hydraulics: pressures 1 and 2 below 1660, 4 below 800
    {7,  kWarning,    {154}},  // electrics: generator off line
    {8,  kWarning,    {152}},  // step: low bleed pressure
    {9,  kWarning,    {111}},  // step: positioner between its end positions
    {10, kCaution,    {71}},   // step: engine speed at least 60 with the arming flag clear
    {11, kCaution,    {72}},   // step: canopy not closed
    {12, kCaution,    {74}},   // hydraulics: pressure 1 or 2 below 1660
    {13, kCaution,    {75}},   // never set
    {14, kCaution,    {77}},   // never set
    {15, kCaution,    {78}},   // step: low fuel
    {16, kCaution,    {80}},   // hydraulics: air-driven turbine deployed beyond 0.25
    {17, kCaution,    {81}},   // engine: exhaust temperature above 700
    {18, kCaution,    {83}},   // engine: engine speed below 25
    {19, kCaution,    {84}},   // engine: N1 below 36
    {20, kCaution,    {86}},   // landing gear: parking brake set at engine speed 65 or more
    {21, kCaution,    {87}},   // never set
    {22, kCaution,    {89}},   // never set
    {23, kCaution,    {90}},   // never set
    {24, kCaution,    {92}},   // never set
    {25, kCaution,    {93}},   // never set
    {26, kCaution,    {95}},   // never set
    {27, kCaution,    {96}},   // never set
    {28, kCaution,    {110}},  // never set
    {29, kIndication, {140}},  // speed brake: out
    {30, kIndication, {141}},  // speed brake: fully out
    {31, kIndication, {134}},  // device links: inner marker
    {32, kIndication, {135}},  // device links: middle marker
    {33, kIndication, {136}},  // device links: outer marker
    {34, kIndication, {131}},  // landing gear: launch bar down, switch set, weight on wheels
    {35, kIndication, {127}},  // flaps
    {36, kIndication, {128}},  // flaps: full flaps
    {37, kIndication, {120}},  // landing gear: a leg in transit
    {38, kIndication, {121}},  // landing gear: nose leg down
    {39, kIndication, {122}},  // landing gear: left leg down
    {40, kIndication, {123}},  // landing gear: right leg down
    {41, kIndication, {411}},  // landing gear: a leg in transit
    {42, kIndication, {98}},   // engine: starter ready
    {43, kIndication, {99}},   // engine: N1 above 10 with the starter engaged
    {44, kIndication, {101}},  // landing gear: steering high gain
    {45, kIndication, {102}},  // landing gear: flag-45 switch with nose and right legs down
    {46, kIndication, {104}},  // never set
    {47, kIndication, {105}},  // never set
    {48, kIndication, {260}},  // never set
    {49, kIndication, {261}},  // never set
    {50, kIndication, {262}},  // never set
    {51, kIndication, {263}},  // never set
    {52, kIndication, {138}},  // landing gear: wheels warning
    {53, kIndication, {107, 108, 150, 155, 156}},  // never set
};

constexpr bool RowsInFlagOrder() {
    for (int i = 0; i < kFlagCount; ++i)
        if (kFlagLamps[i].flag != i) return false;
    return true;
}
static_assert(RowsInFlagOrder(), "row i of the flag table is flag i");

// The lamp table flattened at compile time into one list of (argument, flag), in the
// table's order, which is the order of the writes.
struct LampArg {
    int arg;
    int flag;
};

constexpr int CountLampArgs() {
    int n = 0;
    for (const FlagLamp& row : kFlagLamps) n += row.arg_count;
    return n;
}
constexpr int kLampArgCount = CountLampArgs();

constexpr std::array<LampArg, kLampArgCount> FlattenLamps() {
    std::array<LampArg, kLampArgCount> out{};
    int n = 0;
    for (const FlagLamp& row : kFlagLamps)
        for (int k = 0; k < row.arg_count; ++k) out[n++] = LampArg{row.args[k], row.flag};
    return out;
}
constexpr std::array<LampArg, kLampArgCount> kLampArgs = FlattenLamps();

constexpr int kMasterAlertArg = 144;

// Toggles the phase each time the timer reaches half a period (0.5 / rate).
void Advance(Flasher& f, double dt) {
    f.timer_s += dt;
    if (!(0.5 / f.rate_hz > f.timer_s)) {
        f.timer_s = 0.0;
        f.phase = f.phase ? 0 : 1;
    }
}

double OneOrZero(bool on) { return on ? 1.0 : 0.0; }

// Low-altitude and bingo advisories. Each cockpit parameter is read afresh where it is
// used: the ground branch writes the rejection, and the bingo test reads that write back.
void UpdateAdvisories(WarningLights& w, const Global_Params& g, double dt) {
    const HostServices& host = w.host;
    const double height_ft = g.height_agl_ft;
    const bool on_ground = g.weight_on_wheels != 0;

    const bool law_low = ReadNumber(host, w.law_handle) > height_ft;
    const bool bingo_low =
        ReadNumber(host, w.bingo_handle) > ReadNumber(host, w.current_fuel_handle);
    PublishNumber(host, w.reject_option_handle, OneOrZero(law_low || bingo_low));

    if (ReadNumber(host, w.law_handle) > height_ft && !on_ground) {
        w.low_altitude_active = ReadNumber(host, w.rejected_handle) == 0.0 ? 1 : 0;
        PublishNumber(host, w.law_advisory_handle, OneOrZero(w.low_altitude_active));
        Advance(w.low_altitude, dt);
        PublishNumber(host, w.law_flash_handle, OneOrZero(w.low_altitude.phase));
    } else {
        PublishNumber(host, w.law_advisory_handle, 0.0);
        PublishNumber(host, w.law_flash_handle, 1.0);
        w.low_altitude_active = 0;
        if (on_ground) PublishNumber(host, w.rejected_handle, 1.0);
    }

    if (ReadNumber(host, w.bingo_handle) > ReadNumber(host, w.current_fuel_handle)) {
        w.bingo_active = ReadNumber(host, w.rejected_handle) == 0.0 ? 1 : 0;
        PublishNumber(host, w.bingo_advisory_handle, OneOrZero(w.bingo_active));
        Advance(w.bingo, dt);
        PublishNumber(host, w.bingo_flash_handle, OneOrZero(w.bingo.phase));
    } else {
        w.bingo_active = 0;
        PublishNumber(host, w.bingo_flash_handle, 1.0);
        PublishNumber(host, w.bingo_advisory_handle, 0.0);
    }
}

}  // namespace

WarningLights::WarningLights(const Electrical& e) : host(BindHostServices()), electrical(&e) {
    hud_w_on_handle = RequestHandle(host, "HUD_W_ON");
    hud_caution_handle = RequestHandle(host, "HUD_Caution");
    warning_on_handle = RequestHandle(host, "WarningOn");
    caution_on_handle = RequestHandle(host, "CautionOn");
    law_handle = RequestHandle(host, "LAW");
    bingo_handle = RequestHandle(host, "BINGO");
    current_fuel_handle = RequestHandle(host, "CURRENT_FUELT");
    rejected_handle = RequestHandle(host, "LAW_BINGO_Rejected");
    reject_option_handle = RequestHandle(host, "RejectOptionOn");
    law_advisory_handle = RequestHandle(host, "LAW_Advisory");
    law_flash_handle = RequestHandle(host, "LAW_Flash");
    bingo_advisory_handle = RequestHandle(host, "BINGO_Advisory");
    bingo_flash_handle = RequestHandle(host, "BINGO_Flash");
}

void UpdateWarningLights(WarningLights& w, const Global_Params& g, double dt) {
    UpdateAdvisories(w, g, dt);

    // Flags to lamps. Without bus power the lamps go dark and the previous flags stay as
    // last seen, so a flag raised meanwhile counts as new when power returns.
    const bool powered = w.electrical->bus_powered != 0;
    if (powered) {
        // Only a flag that changed can be newly raised or change its lamp; most steps
        // change none.
        const bool changed = std::memcmp(g.flags, w.previous_flags, kFlagCount) != 0;
        if (changed || !w.lamps_show_flags) {
            for (int i = 0; i < kFlagCount; ++i) w.lamp_values[i] = g.flags[i] ? 1.0f : 0.0f;
            w.lamps_show_flags = 1;
        }
        if (changed) {
            for (int i = 0; i < kFlagCount; ++i) {
                const std::uint8_t v = g.flags[i];
                const FlagClass kind = kFlagLamps[i].kind;
                if (v && v != w.previous_flags[i] && kind != FlagClass::Indication) {
                    w.new_alert_latch = 1;
                    if (kind == FlagClass::Warning) {
                        w.warning_latch = 1;
                    } else {
                        w.caution_latch = 1;
                    }
                }
                w.previous_flags[i] = v;
            }
        }
        // The master-alert light shows the phase from before this step's advance.
        SetCockpitArg(w.host, kMasterAlertArg,
                      (w.new_alert_latch && w.master.phase) ? 1.0f : 0.0f);
    } else {
        for (float& lamp : w.lamp_values) lamp = 0.0f;
        w.lamps_show_flags = 0;
    }

    if (void (*const set)(int, float) = w.host.set_draw_argument)
        for (const LampArg& lamp : kLampArgs) set(lamp.arg, w.lamp_values[lamp.flag]);

    Advance(w.master, dt);

    const HostServices& host = w.host;
    PublishNumber(host, w.hud_w_on_handle,
                  OneOrZero((w.warning_latch || w.low_altitude_active) && w.master.phase));
    PublishNumber(host, w.warning_on_handle, OneOrZero(w.warning_latch));
    PublishNumber(host, w.hud_caution_handle, OneOrZero(w.caution_latch || w.bingo_active));
    PublishNumber(host, w.caution_on_handle, OneOrZero(w.caution_latch));
}

}  // namespace kestrum
