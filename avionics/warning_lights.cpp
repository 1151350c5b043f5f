#include "avionics/warning_lights.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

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

// One row per flag, in flag order (FlagIndex names each and says who sets it); the unused
// flags keep their lamp dark.
constexpr FlagLamp kFlagLamps[kFlagCount] = {
    {kFlagEgtWarning,            kWarning,    {157}},
    {kFlagUnused1,               kWarning,    {130}},
    {kFlagUnused2,               kWarning,    {146}},
    {kFlagCabinAltitude,         kWarning,    {151}},
    {kFlagEngineLimit,           kWarning,    {147}},
    {kFlagEngineSpeedLowWarning, kWarning,    {148}},
    {kFlagHydraulicsWarning,     kWarning,    {149}},
    {kFlagGeneratorOff,          kWarning,    {154}},
    {kFlagBleedLow,              kWarning,    {152}},
    {kFlagPositionerTransit,     kWarning,    {111}},
    {kFlagRunningUnarmed,        kCaution,    {71}},
    {kFlagCanopyOpen,            kCaution,    {72}},
    {kFlagHydraulicsCaution,     kCaution,    {74}},
    {kFlagUnused13,              kCaution,    {75}},
    {kFlagUnused14,              kCaution,    {77}},
    {kFlagLowFuel,               kCaution,    {78}},
    {kFlagTurbineOut,            kCaution,    {80}},
    {kFlagEgtCaution,            kCaution,    {81}},
    {kFlagEngineSpeedLowCaution, kCaution,    {83}},
    {kFlagN1Low,                 kCaution,    {84}},
    {kFlagParkingBrakeRunning,   kCaution,    {86}},
    {kFlagUnused21,              kCaution,    {87}},
    {kFlagUnused22,              kCaution,    {89}},
    {kFlagUnused23,              kCaution,    {90}},
    {kFlagUnused24,              kCaution,    {92}},
    {kFlagUnused25,              kCaution,    {93}},
    {kFlagUnused26,              kCaution,    {95}},
    {kFlagUnused27,              kCaution,    {96}},
    {kFlagUnused28,              kCaution,    {110}},
    {kFlagSpeedBrakeOut,         kIndication, {140}},
    {kFlagSpeedBrakeFull,        kIndication, {141}},
    {kFlagInnerMarker,           kIndication, {134}},
    {kFlagMiddleMarker,          kIndication, {135}},
    {kFlagOuterMarker,           kIndication, {136}},
    {kFlagLaunchBarLocked,       kIndication, {131}},
    {kFlagHalfFlaps,             kIndication, {127}},
    {kFlagFullFlaps,             kIndication, {128}},
    {kFlagGearTransit,           kIndication, {120}},
    {kFlagNoseDown,              kIndication, {121}},
    {kFlagLeftDown,              kIndication, {122}},
    {kFlagRightDown,             kIndication, {123}},
    {kFlagGearTransitCopy,       kIndication, {411}},
    {kFlagStarterReady,          kIndication, {98}},
    {kFlagStarterAndFan,         kIndication, {99}},
    {kFlagHighGainSteering,      kIndication, {101}},
    {kFlag45,                    kIndication, {102}},
    {kFlagUnused46,              kIndication, {104}},
    {kFlagUnused47,              kIndication, {105}},
    {kFlagUnused48,              kIndication, {260}},
    {kFlagUnused49,              kIndication, {261}},
    {kFlagUnused50,              kIndication, {262}},
    {kFlagUnused51,              kIndication, {263}},
    {kFlagWheelsWarning,         kIndication, {138}},
    {kFlagUnused53,              kIndication, {107, 108, 150, 155, 156}},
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

// Every lamp write spelled out at compile time, in the list's order: each one is the
// argument as a constant, its value loaded and the call, with no loop around it.
template <std::size_t... I>
void WriteLamps(void (*set)(int, float), const float* values, std::index_sequence<I...>) {
    (set(kLampArgs[I].arg, values[kLampArgs[I].flag]), ...);
}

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
    const HostCalls& host = w.calls;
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
        SetCockpitArg(w.calls, kMasterAlertArg,
                      (w.new_alert_latch && w.master.phase) ? 1.0f : 0.0f);
    } else {
        for (float& lamp : w.lamp_values) lamp = 0.0f;
        w.lamps_show_flags = 0;
    }

    WriteLamps(w.calls.set_cockpit_arg, w.lamp_values, std::make_index_sequence<kLampArgCount>{});

    Advance(w.master, dt);

    const HostCalls& host = w.calls;
    PublishNumber(host, w.hud_w_on_handle,
                  OneOrZero((w.warning_latch || w.low_altitude_active) && w.master.phase));
    PublishNumber(host, w.warning_on_handle, OneOrZero(w.warning_latch));
    PublishNumber(host, w.hud_caution_handle, OneOrZero(w.caution_latch || w.bingo_active));
    PublishNumber(host, w.caution_on_handle, OneOrZero(w.caution_latch));
}

}  // namespace kestrum
