// Determinism and the stored digest. One long scripted flight through every export, with
// every subsystem at work, is digested output by output after every frame.
// - Determinism: run twice, each time in a fresh load of the plug-in, it gives the same
//   outputs bit for bit at every frame. A difference points at state that is not initialised
//   at load or that survives from one load to the next.
// - StoredDigest: the digests equal the ones stored in tests/frame/stored_digest.h, so that any
//   change of behaviour anywhere fails here and names the first block of frames and the
//   outputs where it differs. A change of behaviour on purpose stores new values: run the
//   test with KESTRUM_WRITE_DIGEST=FILE and replace stored_digest.h with FILE.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "standin_host/standin.h"
#include "tests/frame/stored_digest.h"
#include "tests/support/plugin.h"

namespace {

using kt::Plugin;

constexpr double kDt = 0.006;
constexpr int kArgs = 1100;  // covers the synchronisation arguments 1000 .. 1007

// Every index of the read-back table, and a few that answer 0.
const unsigned kParamIndices[] = {0,    1,    2,    3,    12,   13,   14,   17,    100,   101,
                                  102,  103,  104,  105,  106,  107,  112,  113,   114,   115,
                                  117,  2001, 2002, 2005, 2011, 2012, 2013, 2014,  2021,  2022,
                                  2023, 2024, 2102, 2119, 2120, 2121, 2122, 2124,  2128,  2131,
                                  10004, 10005, 10006, 10007, 99999};

// A 64-bit mix over the raw bytes of every value, so that NaN payloads and signed zeros count.
class Hash {
public:
    void bytes(const void* data, std::size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; p += 8, size -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, size);
        mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    std::uint64_t digest() const { return h_; }

private:
    void mix(std::uint64_t w) {
        h_ ^= w + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xff51afd7ed558ccdull;
        h_ ^= h_ >> 33;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// The outputs digested separately, so that a difference can be named.
enum Output {
    kForces,      // the force components drained, ed_fm_add_local_force
    kMoment,      // ed_fm_add_local_moment
    kParams,      // ed_fm_get_param over the read-back table
    kScalars,     // shake, fuel, repair and the other single-value answers
    kDrawArgs,    // both draw-argument arrays
    kMass,        // ed_fm_change_mass
    kEvent,       // ed_fm_pop_simulation_event
    kGParams,     // G_Params after the frame
    kHostWrites,  // every write into the host since the last frame, in order
    kHostState,   // the host's parameters, arguments and dispatched actions
    kOutputCount
};
const char* const kOutputNames[kOutputCount] = {
    "forces", "moment", "parameters", "scalar answers", "draw arguments",
    "mass change", "simulation event", "G_Params", "host writes", "host state"};
static_assert(kOutputCount == kStoredOutputs, "stored_digest.h has one column per output");

using FrameDigest = std::array<std::uint64_t, kOutputCount>;

struct Flight {
    std::vector<FrameDigest> frames;
    std::vector<std::pair<std::size_t, const char*>> phases;  // first frame, name
    double max_engine_speed = 0.0;
    int forces_drained = 0;
    bool log_overflowed = false;

    const char* PhaseOf(std::size_t frame) const {
        const char* name = "";
        for (const auto& phase : phases)
            if (phase.first <= frame) name = phase.second;
        return name;
    }
};

// Everything the host gets back after a frame, one hash per output.
FrameDigest Outputs(const Plugin& p, std::vector<float>& outside, std::vector<float>& cockpit,
                    Flight& flight) {
    const kt::Exports& fm = p.fm();
    Hash h[kOutputCount];
    double f[6] = {1, 2, 3, 4, 5, 6};
    fm.add_local_force(f[0], f[1], f[2], f[3], f[4], f[5]);
    h[kForces].bytes(f, sizeof f);
    int forces = 0;
    while (fm.add_local_force_component(f[0], f[1], f[2], f[3], f[4], f[5])) {
        h[kForces].bytes(f, sizeof f);
        ++forces;
    }
    h[kForces].value(forces);
    flight.forces_drained += forces;
    double m[3];
    fm.add_local_moment(m[0], m[1], m[2]);
    h[kMoment].bytes(m, sizeof m);
    for (unsigned index : kParamIndices) h[kParams].value(fm.get_param(index));
    h[kScalars].value(fm.get_shake_amplitude());
    h[kScalars].value(fm.get_internal_fuel());
    h[kScalars].value(fm.get_external_fuel());
    h[kScalars].value(fm.need_to_be_repaired());
    h[kScalars].value(fm.enable_debug_info());
    fm.set_draw_args_v2(outside.data(), static_cast<int>(outside.size()));
    fm.set_fc3_cockpit_draw_args_v2(cockpit.data(), static_cast<int>(cockpit.size()));
    h[kDrawArgs].bytes(outside.data(), outside.size() * sizeof(float));
    h[kDrawArgs].bytes(cockpit.data(), cockpit.size() * sizeof(float));
    double dm = 0.0, px = 0.0, py = 0.0, pz = 0.0, dix = 0.0, diy = 0.0, diz = 0.0;
    h[kMass].value(fm.change_mass(dm, px, py, pz, dix, diy, diz));
    const double mass[] = {dm, px, py, pz, dix, diy, diz};
    h[kMass].bytes(mass, sizeof mass);
    kt::SimEvent event{};
    h[kEvent].value(fm.pop_simulation_event(&event));
    h[kEvent].bytes(&event, sizeof event);
    h[kGParams].bytes(&p.g(), sizeof(kestrum::Global_Params));
    // What the plug-in wrote into the host: in order since the last frame, then as it stands.
    for (int i = 0; i < standin::LogSize(); ++i) {
        const standin::Write w = standin::LogAt(i);
        h[kHostWrites].value(static_cast<int>(w.kind));
        h[kHostWrites].value(w.index);
        h[kHostWrites].value(w.value);
    }
    h[kHostWrites].value(standin::LogSize());
    if (standin::LogOverflowed()) flight.log_overflowed = true;
    standin::ClearLog();
    for (int i = 0; i < standin::ParameterCount(); ++i)
        h[kHostState].value(standin::Number(standin::ParameterName(i)));
    for (int i = 0; i < standin::kArgCount; ++i) {
        h[kHostState].value(standin::CockpitArg(i));
        h[kHostState].value(standin::ExternalArg(i));
    }
    h[kHostState].value(standin::ActionCount());
    if (p.g().engine_speed > flight.max_engine_speed) flight.max_engine_speed = p.g().engine_speed;
    FrameDigest d;
    for (int o = 0; o < kOutputCount; ++o) d[static_cast<std::size_t>(o)] = h[o].digest();
    return d;
}

// The host's answers for one frame of a flight along the runway's x axis at speed vx, height
// altitude, with the body rates and incidence of a gentle manoeuvre at time t.
void HostFrame(const Plugin& p, double t, double vx, double altitude, bool airborne) {
    const kt::Exports& fm = p.fm();
    const double temp = 288.15 - 0.0065 * altitude;
    fm.set_atmosphere(altitude, temp, std::sqrt(1.4 * 287.05 * temp),
                      1.225 * std::pow(temp / 288.15, 4.256),
                      101325.0 * std::pow(temp / 288.15, 5.256), 2.0 * std::sin(t), 0.0,
                      1.5 * std::cos(0.5 * t));
    fm.set_surface(0.0, 0.0, 1, 0.0, 1.0, 0.0);
    fm.set_current_state(0, 0, 0, vx * std::cos(0.3), airborne ? 4.0 : 0.0, vx * std::sin(0.3),
                         0, altitude, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    fm.set_current_state_body_axis(0, 0, 0, vx, airborne ? 2.0 : 0.0, 0.5 * std::sin(t), 0.3,
                                   0.0, -0.2, 0, 0, 0, 0.02 * std::sin(2.0 * t),
                                   0.01 * std::cos(t), 0.03 * std::sin(t), 0.3,
                                   airborne ? 0.08 : 0.0, 0.05 * std::sin(t),
                                   airborne ? 0.07 + 0.03 * std::sin(t) : 0.0,
                                   0.01 * std::cos(t));
    p.Struts(airborne ? 0.0 : 0.1, airborne ? 0.0 : 6.0);
}

// Commands swept one per frame after the hot start: every dispatch row not otherwise used,
// with values that move its target.
struct SweptCommand {
    int command;
    float value;
};
const SweptCommand kSweep[] = {
    {3044, 0.6f}, {3027, 1.0f}, {3041, 1.0f}, {3041, 0.0f}, {3045, 1.0f},
    {3059, 0.0f}, {3059, 0.0f}, {3060, 0.0f}, {3061, 0.0f}, {3062, 0.0f},
    {3064, 0.0f}, {3064, 0.0f}, {3066, 0.0f}, {3068, 0.0f}, {3067, 0.0f},
    {3069, 0.0f}, {3070, 0.0f}, {3070, 0.0f}, {3071, 0.0f}, {93, 0.0f},
    {94, 0.0f},   {94, 0.0f},   {96, 0.0f},   {3074, 0.0f}, {3046, 1.0f},
    {3047, 0.5f}, {3052, 0.5f}, {3040, 1.0f}, {74, Plugin::Panel(5, 1.0f)},
    {75, Plugin::Panel(5, 1.0f)}, {2101, Plugin::Panel(5, 0.4f)},
    {2112, Plugin::Panel(5, 0.8f)}, {2113, Plugin::Panel(5, -0.5f)},
    {3014, Plugin::Panel(5, 1.0f)}, {3015, Plugin::Panel(5, 1.0f)},
    {3048, Plugin::Panel(5, 0.0f)}, {3017, Plugin::Panel(5, 1.0f)},
    {3050, Plugin::Panel(5, 0.0f)}, {3018, Plugin::Panel(5, 1.0f)},
    {3051, Plugin::Panel(5, 0.0f)}, {3038, Plugin::Panel(5, 1.0f)},
    {3028, Plugin::Panel(22, 1.0f)}, {3032, Plugin::Panel(22, 1.0f)},
    {3033, Plugin::Panel(22, 1.0f)}, {3037, Plugin::Panel(22, 1.0f)},
    {3029, Plugin::Panel(22, 0.5f)}, {3030, Plugin::Panel(22, 1.0f)},
    {3031, Plugin::Panel(22, -1.0f)}, {3056, Plugin::Panel(22, 0.2f)},
    {3057, Plugin::Panel(22, 0.4f)}, {3058, Plugin::Panel(22, 0.6f)},
    {3053, Plugin::Panel(21, 1.0f)}, {3054, Plugin::Panel(21, 1.0f)},
    {3055, Plugin::Panel(21, 0.5f)}, {3049, Plugin::Panel(5, 1.0f)},
    {3016, Plugin::Panel(5, 0.0f)}, {3016, Plugin::Panel(5, 1.0f)},
    {12345, 1.0f}, {-1, 0.0f}};

// The scripted flight: cold and dark on the ground, the engine started by the pilot's
// commands, then a take-off run and a climb with the stick, pedals, throttle and switches
// moving, events and damage from the host, and a stretch as a non-master instance; after a
// release a hot start on the runway with every remaining command, a start in the air, and a
// cold start again.
Flight Script() {
    Flight flight;
    Plugin p;
    const kt::Exports& fm = p.fm();
    standin::SetLogging(true);
    standin::ClearLog();
    std::vector<float> outside(kArgs, 0.0f), cockpit(kArgs, 0.0f);
    auto step = [&](double dt) {
        fm.simulate(dt);
        flight.frames.push_back(Outputs(p, outside, cockpit, flight));
    };
    auto phase = [&](const char* name) { flight.phases.emplace_back(flight.frames.size(), name); };

    phase("cold start and engine start");
    fm.configure("/data/config");
    fm.set_plugin_data_install_path("/data");
    char link[32];
    std::snprintf(link, sizeof link, "%p", standin::ElectricSystemLink());
    standin::SetText("ElecSys_PTR", link);
    standin::SetNumber("VOR_DIAL_WHOLE_Nxx", 0.1);
    standin::SetNumber("VOR_DIAL_WHOLE_xNx", 0.0);
    standin::SetNumber("VOR_DIAL_WHOLE_xxN", 0.9);
    standin::SetNumber("VOR_DIAL_DEC_Nx", 0.5);
    standin::SetNumber("VOR_DIAL_DEC_xN", 0.5);
    standin::SetSceneLuminance(0.4f);

    p.SeaLevelAtmosphere();
    fm.set_internal_fuel(1000.0);
    fm.set_current_mass_state(9000.0, 0, 0, 0, 9800.0, 27000.0, 29000.0);
    p.BodyState(0.0, 0.0, 0.0);
    p.Struts(0.1, 0.1);
    fm.cold_start();

    // Engine start: batteries and generator, engine switch, starter to 87 %, start
    // position, throttle out of the cutoff, hydraulic reset once it runs.
    fm.set_command(3020, Plugin::Panel(21, 1.0f));
    fm.set_command(3021, Plugin::Panel(21, 1.0f));
    fm.set_command(3022, Plugin::Panel(21, 0.5f));
    fm.set_command(3019, 0.5f);
    step(kDt);                      // the bus is powered from this step on
    fm.set_command(3023, 1.0f);
    for (int i = 0; i < 2800; ++i) step(kDt);
    fm.set_command(3019, 1.0f);
    for (int i = 0; i < 10000 && p.g().engine_speed < 15.0; ++i) step(kDt);
    fm.set_command(3024, 1.0f);
    for (int i = 0; i < 20000 && p.g().engine_speed < 50.0; ++i) step(kDt);
    for (int i = 0; i < 500; ++i) step(kDt);
    fm.set_command(3025, 1.0f);
    fm.set_command(3043, Plugin::Panel(23, 1.0f));  // bleed on
    fm.set_command(3034, Plugin::Panel(22, 0.7f));  // cockpit lighting
    fm.set_command(3035, Plugin::Panel(22, 0.3f));
    fm.set_command(3036, Plugin::Panel(22, 0.9f));
    fm.set_command(3072, 1.0f);                     // armed

    // Take-off run and climb with varying inputs.
    phase("take-off and climb");
    double vx = 0.0, altitude = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const double t = i * kDt;
        vx = std::fmin(180.0, vx + 0.3);
        const bool airborne = vx > 75.0;
        if (airborne) altitude += 0.04 * vx * kDt * 10.0;
        HostFrame(p, t, vx, altitude, airborne);
        fm.set_command(2004, static_cast<float>(-0.6 - 0.4 * std::sin(0.2 * t)));
        fm.set_command(2001, static_cast<float>(0.3 * std::sin(1.3 * t)));
        fm.set_command(2002, static_cast<float>(0.2 * std::sin(0.7 * t)));
        fm.set_command(2003, static_cast<float>(0.1 * std::cos(0.9 * t)));
        if (i % 97 == 0) fm.set_command(95, 1.0f);  // pitch trim
        if (i == 500) fm.set_command(3013, 0.5f);   // flaps
        if (i == 1500) fm.set_command(3016, Plugin::Panel(5, 0.0f));  // gear up
        if (i == 1800) fm.set_command(3013, 0.0f);
        if (i == 2000) fm.set_command(3012, 1.0f);  // speed brake out
        if (i == 2300) fm.set_command(3012, -1.0f);
        if (i == 2400) fm.set_command(3011, 1.0f);  // positioner
        if (i == 2600) fm.set_command(3042, 1.0f);  // canopy opens ...
        if (i == 2900) fm.set_command(3042, 0.0f);  // ... and closes
        if (i % 400 == 50) fm.set_command(3073, 1.0f);
        if (i % 333 == 0) {
            kt::SimEvent e{};
            e.type = 4;
            e.params[0] = static_cast<float>(1 + (i / 333) % 3);
            fm.push_simulation_event(&e);
        }
        if (i == 1200) fm.on_damage(17, 0.4);
        if (i == 1700) fm.repair();
        if (i == 3000) fm.refueling_add_fuel(200.0);
        standin::Ils().localizer = 0.2 * std::sin(t);
        standin::Ils().glideslope = 0.1 * std::cos(t);
        standin::Ils().outer = (i / 200) % 2 == 0;
        // Between 3200 and 3600 another instance is master; this one follows its inputs,
        // which the host carries over from what this instance last sent as master.
        if (i == 3200) {
            phase("non-master instance");
            for (int a = 1000; a <= 1007; ++a)
                standin::SetExternalArg(a, outside[static_cast<std::size_t>(a)]);
            standin::SetFmMaster(false);
        }
        if (i == 3600) {
            phase("master again");
            standin::SetFmMaster(true);
        }
        step(i % 10 == 0 ? 0.012 : kDt);
    }
    fm.release();
    step(kDt);

    // A hot start on the runway: the host calls that the plug-in ignores, then every
    // remaining command one per frame during a short run at low speed.
    phase("hot start and command sweep");
    fm.set_plugin_data_install_path("/data");
    fm.set_property_numeric("name", 1.0f);
    fm.set_property_string("name", "value");
    fm.set_easy_flight(true);
    fm.on_planned_failure("failure");
    fm.set_external_fuel(1, 300.0, 0.0, 0.0, 0.0);
    fm.unlimited_fuel(true);
    fm.set_immortal(true);
    fm.hot_start();
    {
        double b[15] = {};
        const bool balanced = fm.make_balance(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
                                              b[8], b[9], b[10], b[11], b[12], b[13], b[14]);
        flight.frames.push_back(FrameDigest{});
        Hash h;
        h.value(balanced);
        h.bytes(b, sizeof b);
        flight.frames.back()[kScalars] = h.digest();
    }
    std::size_t sweep = 0;
    for (int i = 0; i < 900; ++i) {
        const double t = i * kDt;
        HostFrame(p, t, 5.0 + 0.02 * i, 0.0, false);
        fm.set_command(2004, static_cast<float>(-0.2 * std::cos(0.5 * t)));
        fm.set_command(2001, static_cast<float>(0.5 * std::sin(0.9 * t)));
        if (i % 12 == 0 && sweep < std::size(kSweep)) {
            fm.set_command(kSweep[sweep].command, kSweep[sweep].value);
            ++sweep;
        }
        if (i == 400) fm.on_damage(3, 0.7);
        if (i == 401) fm.on_damage(-2, 0.7);
        if (i == 600) fm.unlimited_fuel(false);
        step(kDt);
    }
    fm.release();
    step(kDt);

    // A start in the air, stick and pedals moving, the flaps and gear cycled.
    phase("start in the air");
    fm.set_internal_fuel(2500.0);
    fm.hot_start_in_air();
    altitude = 3000.0;
    for (int i = 0; i < 1500; ++i) {
        const double t = i * kDt;
        altitude += 0.5 * std::sin(0.1 * t);
        HostFrame(p, t, 160.0 + 20.0 * std::sin(0.05 * t), altitude, true);
        fm.set_command(2004, static_cast<float>(-0.3 - 0.2 * std::sin(0.3 * t)));
        fm.set_command(2001, static_cast<float>(0.4 * std::sin(1.1 * t)));
        fm.set_command(2002, static_cast<float>(0.6 * std::sin(0.5 * t)));
        fm.set_command(2003, static_cast<float>(0.3 * std::cos(0.4 * t)));
        if (i == 200) fm.set_command(3016, Plugin::Panel(5, 1.0f));  // gear down
        if (i == 300) fm.set_command(3013, 1.0f);                    // flaps full
        if (i == 700) fm.set_command(3012, 1.0f);
        if (i == 900) fm.set_command(3013, 0.0f);
        if (i == 1000) fm.set_command(3016, Plugin::Panel(5, 0.0f));
        if (i == 1100) fm.set_command(3019, 0.0f);                   // engine off
        step(kDt);
    }
    fm.release();
    step(kDt);

    // Cold and dark again after the release.
    phase("cold start after release");
    p.SeaLevelAtmosphere();
    p.BodyState(0.0, 0.0, 0.0);
    p.Struts(0.1, 0.1);
    fm.cold_start();
    for (int i = 0; i < 300; ++i) step(kDt);
    fm.release();
    step(kDt);
    return flight;
}

// The digest of one output over frames [first, last).
std::uint64_t BlockDigest(const Flight& flight, std::size_t first, std::size_t last, int output) {
    Hash h;
    for (std::size_t f = first; f < last && f < flight.frames.size(); ++f)
        h.value(flight.frames[f][static_cast<std::size_t>(output)]);
    return h.digest();
}

// The stored form of a flight's digests: one row per block, one column per output.
std::vector<FrameDigest> Blocks(const Flight& flight) {
    std::vector<FrameDigest> blocks;
    for (std::size_t first = 0; first < flight.frames.size(); first += kStoredBlockFrames) {
        FrameDigest row;
        for (int o = 0; o < kOutputCount; ++o)
            row[static_cast<std::size_t>(o)] =
                BlockDigest(flight, first, first + kStoredBlockFrames, o);
        blocks.push_back(row);
    }
    return blocks;
}

void WriteStoredDigest(const char* path, const Flight& flight,
                       const std::vector<FrameDigest>& blocks) {
    std::FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr) << path;
    std::fprintf(out,
                 "// The stored digest of the scripted flight of determinism_test.cpp: for each "
                 "block of\n// kStoredBlockFrames frames, the digest of each output. Written by "
                 "the test with\n// KESTRUM_WRITE_DIGEST=FILE; replaced only by a change of "
                 "behaviour on purpose.\n#pragma once\n\n#include <cstddef>\n#include "
                 "<cstdint>\n\nnamespace {\n\nconstexpr std::size_t kStoredFrames = %zu;\n"
                 "constexpr std::size_t kStoredBlockFrames = %zu;\nconstexpr int kStoredOutputs "
                 "= %d;\n\n// clang-format off\nconstexpr std::uint64_t kStoredDigest[][%d] = {\n",
                 flight.frames.size(), kStoredBlockFrames, kOutputCount, kOutputCount);
    for (const FrameDigest& row : blocks) {
        std::fprintf(out, "    {");
        for (std::size_t o = 0; o < row.size(); ++o)
            std::fprintf(out, "%s0x%016llxull", o == 0 ? "" : (o % 3 == 0 ? ",\n     " : ", "),
                         static_cast<unsigned long long>(row[o]));
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\n// clang-format on\n\n}  // namespace\n");
    std::fclose(out);
}

TEST(Determinism, TwoFreshLoadsFlyTheSameScriptToTheSameBits) {
    const Flight first = Script();
    const Flight second = Script();

    // The script really runs the engine and the aerodynamics.
    EXPECT_GT(first.max_engine_speed, 55.0);
    EXPECT_GT(first.forces_drained, 10000);
    ASSERT_GT(first.frames.size(), 9000u);

    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i)
        for (int o = 0; o < kOutputCount; ++o)
            ASSERT_EQ(first.frames[i][static_cast<std::size_t>(o)],
                      second.frames[i][static_cast<std::size_t>(o)])
                << "first difference at frame " << i << " (" << first.PhaseOf(i) << "), in "
                << kOutputNames[o];
}

TEST(Determinism, StoredDigest) {
    const Flight flight = Script();
    ASSERT_FALSE(flight.log_overflowed);
    const std::vector<FrameDigest> blocks = Blocks(flight);
    if (const char* path = std::getenv("KESTRUM_WRITE_DIGEST"))
        WriteStoredDigest(path, flight, blocks);

    const std::size_t stored_blocks = std::size(kStoredDigest);
    for (std::size_t b = 0; b < blocks.size() && b < stored_blocks; ++b) {
        std::string outputs;
        for (std::size_t o = 0; o < static_cast<std::size_t>(kOutputCount); ++o)
            if (blocks[b][o] != kStoredDigest[b][o])
                outputs += std::string(outputs.empty() ? "" : ", ") + kOutputNames[o];
        const std::size_t first = b * kStoredBlockFrames;
        ASSERT_TRUE(outputs.empty())
            << "first difference in frames " << first << " .. " << first + kStoredBlockFrames - 1
            << " (" << flight.PhaseOf(first) << "), in: " << outputs;
    }
    EXPECT_EQ(flight.frames.size(), kStoredFrames) << "the flight has a different length";
}

}  // namespace
