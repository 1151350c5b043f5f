// Determinism: one long scripted flight through the exports, run twice, each time in a fresh
// load of the plug-in, gives the same outputs bit for bit at every step. A difference points
// at state that is not initialised at load or that survives from one load to the next.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "standin_host/standin.h"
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

struct Flight {
    std::vector<std::uint64_t> step_hashes;
    double max_engine_speed = 0.0;
    int forces_drained = 0;
};

// Everything the host gets back after a step, folded into one hash.
std::uint64_t Outputs(const Plugin& p, std::vector<float>& outside, std::vector<float>& cockpit,
                      Flight& flight) {
    const kt::Exports& fm = p.fm();
    Hash h;
    double f[6];
    int forces = 0;
    while (fm.add_local_force_component(f[0], f[1], f[2], f[3], f[4], f[5])) {
        h.bytes(f, sizeof f);
        ++forces;
    }
    h.value(forces);
    flight.forces_drained += forces;
    double m[3];
    fm.add_local_moment(m[0], m[1], m[2]);
    h.bytes(m, sizeof m);
    for (unsigned index : kParamIndices) h.value(fm.get_param(index));
    h.value(fm.get_shake_amplitude());
    h.value(fm.get_internal_fuel());
    h.value(fm.get_external_fuel());
    h.value(fm.need_to_be_repaired());
    fm.set_draw_args_v2(outside.data(), static_cast<int>(outside.size()));
    fm.set_fc3_cockpit_draw_args_v2(cockpit.data(), static_cast<int>(cockpit.size()));
    h.bytes(outside.data(), outside.size() * sizeof(float));
    h.bytes(cockpit.data(), cockpit.size() * sizeof(float));
    double dm = 0.0, px = 0.0, py = 0.0, pz = 0.0, dix = 0.0, diy = 0.0, diz = 0.0;
    h.value(fm.change_mass(dm, px, py, pz, dix, diy, diz));
    const double mass[] = {dm, px, py, pz, dix, diy, diz};
    h.bytes(mass, sizeof mass);
    kt::SimEvent event{};
    h.value(fm.pop_simulation_event(event));
    h.bytes(&event, sizeof event);
    h.bytes(&p.g(), sizeof(kestrum::Global_Params));
    // What the plug-in wrote into the host: parameters, arguments, actions.
    for (int i = 0; i < standin::ParameterCount(); ++i)
        h.value(standin::Number(standin::ParameterName(i)));
    for (int i = 0; i < standin::kArgCount; ++i) {
        h.value(standin::CockpitArg(i));
        h.value(standin::ExternalArg(i));
    }
    h.value(standin::ActionCount());
    if (p.g().engine_speed > flight.max_engine_speed) flight.max_engine_speed = p.g().engine_speed;
    return h.digest();
}

// The scripted flight: cold and dark on the ground, the engine started by the pilot's
// commands, then a take-off run and a climb with the stick, pedals, throttle and switches
// moving, events and damage from the host, and a stretch as a non-master instance.
Flight Script() {
    Flight flight;
    Plugin p;
    const kt::Exports& fm = p.fm();
    standin::SetLogging(false);
    std::vector<float> outside(kArgs, 0.0f), cockpit(kArgs, 0.0f);
    auto step = [&](double dt) {
        fm.simulate(dt);
        flight.step_hashes.push_back(Outputs(p, outside, cockpit, flight));
    };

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
    double vx = 0.0, altitude = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const double t = i * kDt;
        vx = std::fmin(180.0, vx + 0.3);
        const bool airborne = vx > 75.0;
        if (airborne) altitude += 0.04 * vx * kDt * 10.0;
        const double temp = 288.15 - 0.0065 * altitude;
        fm.set_atmosphere(altitude, temp, std::sqrt(1.4 * 287.05 * temp),
                          1.225 * std::pow(temp / 288.15, 4.256),
                          101325.0 * std::pow(temp / 288.15, 5.256), 2.0 * std::sin(t),
                          0.0, 1.5 * std::cos(0.5 * t));
        fm.set_surface(0.0, 0.0, 1, 0.0, 1.0, 0.0);
        fm.set_current_state(0, 0, 0, vx * std::cos(0.3), airborne ? 4.0 : 0.0,
                             vx * std::sin(0.3), 0, altitude, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
        fm.set_current_state_body_axis(0, 0, 0, vx, airborne ? 2.0 : 0.0, 0.5 * std::sin(t),
                                       0.3, 0.0, -0.2, 0, 0, 0, 0.02 * std::sin(2.0 * t),
                                       0.01 * std::cos(t), 0.03 * std::sin(t), 0.3,
                                       airborne ? 0.08 : 0.0, 0.05 * std::sin(t),
                                       airborne ? 0.07 + 0.03 * std::sin(t) : 0.0,
                                       0.01 * std::cos(t));
        p.Struts(airborne ? 0.0 : 0.1, airborne ? 0.0 : 6.0);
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
            fm.push_simulation_event(e);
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
            for (int a = 1000; a <= 1007; ++a)
                standin::SetExternalArg(a, outside[static_cast<std::size_t>(a)]);
            standin::SetFmMaster(false);
        }
        if (i == 3600) standin::SetFmMaster(true);
        step(i % 10 == 0 ? 0.012 : kDt);
    }
    fm.release();
    step(kDt);
    return flight;
}

TEST(Determinism, TwoFreshLoadsFlyTheSameScriptToTheSameBits) {
    const Flight first = Script();
    const Flight second = Script();

    // The script really runs the engine and the aerodynamics.
    EXPECT_GT(first.max_engine_speed, 55.0);
    EXPECT_GT(first.forces_drained, 10000);
    ASSERT_GT(first.step_hashes.size(), 9000u);

    ASSERT_EQ(first.step_hashes.size(), second.step_hashes.size());
    for (std::size_t i = 0; i < first.step_hashes.size(); ++i)
        ASSERT_EQ(first.step_hashes[i], second.step_hashes[i]) << "first difference at step " << i;
}

}  // namespace
