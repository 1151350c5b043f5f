// Runs N frames of a plug-in the way the host does, against a host whose services do
// nothing: the host modules are loaded first, then the plug-in, which binds its services
// while it loads. Each frame is the host's: the state intake, two pilot axis commands,
// ed_fm_simulate, then the whole read-back (forces until false, the moment, the mass
// change, the fuel, both draw-argument arrays, the parameters the offline host reads).
//
//   frame_driver PLUGIN FRAMES [moving]
//
// scripts/frame_cost.sh runs it under callgrind at two lengths, and the same for a plug-in
// whose exports do nothing; the differences are the plug-in's own instructions per frame.
// The flight is a steady cruise from a hot start in the air. A host hands in exactly the
// same state every frame only in this steady form; with "moving" every input of the state
// (altitude and the air, airspeed, angle of attack and sideslip, attitude, rates and
// accelerations) drifts a little from frame to frame, as in any real flight, so that
// nothing the plug-in keeps from one frame to the next on equal inputs can hit.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_link/host_contract.h"
#include "host_link/host_interface.h"

namespace {

[[noreturn]] void Die(const char* what, const char* name) {
    std::fprintf(stderr, "frame_driver: %s %s\n", what, name);
    std::exit(2);
}

void* Load(const char* path, int mode) {
    void* module = dlopen(path, mode);
    if (module == nullptr) Die("cannot load", path);
    return module;
}

// Parameters the offline host reads each frame.
namespace param = kestrum::param;
constexpr unsigned kParams[] = {
    param::kLeftBrake,  param::kRightBrake, param::kSteering,         param::kNoseLeg,
    param::kLeftLeg,    param::kRightLeg,   param::kEngineRatio,      param::kN1Ratio,
    param::kStarterPct, param::kEgt,        param::kFuelFlow,         param::kStarterFuelFlow,
    param::kStabilator, param::kAileron,    param::kRudder,           param::kBleedPressure,
    param::kCabinDifferentialPressure};

float g_external_args[2048];
float g_cockpit_args[2048];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "moving") == 0)) {
        std::fprintf(stderr, "usage: frame_driver PLUGIN FRAMES [moving]\n");
        return 2;
    }
    const bool moving = argc == 4;
    const long frames = std::strtol(argv[2], nullptr, 10);
    Load(NULL_HOST_DIR "/CockpitBase.so", RTLD_NOW | RTLD_GLOBAL);
    Load(NULL_HOST_DIR "/WorldGeneral.so", RTLD_NOW | RTLD_GLOBAL);
    void* plugin = Load(argv[1], RTLD_NOW | RTLD_LOCAL);

    kestrum::HostExports fm{};
    if (const char* missing = kestrum::BindHostExports(
            fm, [plugin](const char* name) { return dlsym(plugin, name); }))
        Die("the plug-in does not export", missing);

    fm.set_plugin_data_install_path(".");
    fm.hot_start_in_air();
    fm.set_internal_fuel(1500.0);

    // Level at 5000 ft and 250 kt, wings level, heading east.
    double sink = 0.0;
    for (long frame = 0; frame < frames; ++frame) {
        const double t = moving ? static_cast<double>(frame) * 0.006 : 0.0;
        const double alt_m = 1524.0 + 0.3 * std::sin(0.5 * t);
        const double tas = 131.0 + 0.05 * std::sin(0.7 * t);
        const double aoa = 0.035 + 1e-4 * std::sin(1.1 * t);
        const double vx = tas * (moving ? std::cos(aoa) : 0.99939);
        const double vy = tas * (moving ? std::sin(aoa) : 0.03490);
        // The rest of the state drifts too: sideslip, attitude, rates and accelerations.
        const double d = moving ? std::sin(0.9 * t) : 0.0;
        const double vz = 0.01 * d;
        const double beta = vz / tas;
        const double yaw = 1.5708 + 1e-4 * d, pitch = aoa + 1e-4 * d, roll = 1e-4 * d;
        const double rate = 1e-4 * d, accel = 1e-3 * d;
        const double air = 1.0 + 1e-5 * d;  // the air's state with the altitude
        fm.set_atmosphere(alt_m, 278.24 * air, 334.4 * air, 1.0555 * air, 84307.0 * air, 0.0,
                          0.0, 0.0);
        fm.set_current_state(0.0, 0.0, 0.0, vz, 0.1 * d, tas, 0.0, alt_m, 0.0, 0.0, 0.0, 0.0,
                             0.0, 0.0, 0.0, 0.0, -0.7071, 0.0, 0.7071);
        fm.set_current_state_body_axis(accel, accel, accel, vx, vy, vz, 0.0, 0.0, 0.0, rate,
                                       rate, rate, rate, rate, rate, yaw, pitch, roll, aoa,
                                       beta);
        fm.set_surface(0.0, 0.0, 0u, 0.0, 1.0, 0.0);
        fm.set_current_mass_state(6500.0, 0.0, 0.0, 0.0, 9000.0, 60000.0, 55000.0);
        for (int leg = 0; leg < 3; ++leg) {
            kestrum::SuspensionRecord r{};
            fm.suspension_feedback(leg, &r);
        }
        // A hand that moves a little: the stick in pitch and roll, every frame.
        const float wobble = static_cast<float>(frame % 16) / 2048.0f;
        fm.set_command(kestrum::cmd::kPitchAxis, -0.02f + wobble);
        fm.set_command(kestrum::cmd::kRollAxis, 0.004f - wobble);
        fm.simulate(0.006);

        double fx, fy, fz, px, py, pz;
        int forces = 0;
        while (forces < 4096 && fm.add_local_force_component(fx, fy, fz, px, py, pz)) {
            sink += fx + fy + fz + px + py + pz;
            ++forces;
        }
        double mx = 0.0, my = 0.0, mz = 0.0;
        fm.add_local_moment(mx, my, mz);
        double dm = 0.0, cx = 0.0, cy = 0.0, cz = 0.0, dix = 0.0, diy = 0.0, diz = 0.0;
        fm.change_mass(dm, cx, cy, cz, dix, diy, diz);
        sink += mx + my + mz + dm + cx + cy + cz + dix + diy + diz + fm.get_internal_fuel();
        fm.set_draw_args_v2(g_external_args, 2048);
        fm.set_fc3_cockpit_draw_args_v2(g_cockpit_args, 2048);
        for (unsigned p : kParams) sink += fm.get_param(p);
        sink += fm.get_shake_amplitude();
    }
    fm.release();
    // The sum keeps the read-back from being optimised away and shows a sane flight.
    std::printf("frames %ld sum %.6g\n", frames, sink);
    return 0;
}
