#include "tests/support/plugin.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace kt {

namespace {

template <typename F>
void Bind(void* handle, F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    if (fn == nullptr) {
        std::fprintf(stderr, "Kestrum.so does not export %s\n", name);
        std::abort();
    }
}

}  // namespace

Plugin::Plugin() {
    standin::Reset();
    handle_ = dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", KESTRUM_PLUGIN_PATH, dlerror());
        std::abort();
    }
#define KT_BIND(field) Bind(handle_, fm_.field, "ed_fm_" #field)
    KT_BIND(simulate);
    KT_BIND(set_atmosphere);
    KT_BIND(set_current_mass_state);
    KT_BIND(set_current_state);
    KT_BIND(set_current_state_body_axis);
    KT_BIND(set_surface);
    KT_BIND(suspension_feedback);
    KT_BIND(set_command);
    KT_BIND(add_local_force);
    KT_BIND(add_local_force_component);
    KT_BIND(add_local_moment);
    KT_BIND(get_param);
    KT_BIND(get_shake_amplitude);
    KT_BIND(set_draw_args_v2);
    KT_BIND(set_fc3_cockpit_draw_args_v2);
    KT_BIND(change_mass);
    KT_BIND(get_internal_fuel);
    KT_BIND(set_internal_fuel);
    KT_BIND(refueling_add_fuel);
    KT_BIND(get_external_fuel);
    KT_BIND(set_external_fuel);
    KT_BIND(unlimited_fuel);
    KT_BIND(on_damage);
    KT_BIND(need_to_be_repaired);
    KT_BIND(repair);
    KT_BIND(set_immortal);
    KT_BIND(cold_start);
    KT_BIND(hot_start);
    KT_BIND(hot_start_in_air);
    KT_BIND(release);
    KT_BIND(set_plugin_data_install_path);
    KT_BIND(push_simulation_event);
    KT_BIND(pop_simulation_event);
    KT_BIND(configure);
    KT_BIND(set_property_numeric);
    KT_BIND(set_property_string);
    KT_BIND(set_easy_flight);
    KT_BIND(on_planned_failure);
    KT_BIND(enable_debug_info);
    KT_BIND(make_balance);
#undef KT_BIND
    g_ = static_cast<kestrum::Global_Params*>(dlsym(handle_, "G_Params"));
    if (g_ == nullptr) std::abort();
}

Plugin::~Plugin() {
    dlclose(handle_);
    // The next Plugin must build its records anew: the library has to be gone.
    if (dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        std::fprintf(stderr, "Kestrum.so did not unload\n");
        std::abort();
    }
}

void* Plugin::symbol(const char* name) const { return dlsym(handle_, name); }

void Plugin::SeaLevelAtmosphere() const {
    fm_.set_atmosphere(0.0, 288.15, 340.294, 1.225, 101325.0, 0.0, 0.0, 0.0);
}

void Plugin::BodyState(double vx, double vy, double vz, double aoa, double beta, double p,
                       double q, double r) const {
    // Host order: rate about x (roll), y (yaw), z (pitch).
    fm_.set_current_state_body_axis(0, 0, 0, vx, vy, vz, 0, 0, 0, 0, 0, 0, p, -r, q, 0, 0, 0,
                                    aoa, beta);
}

void Plugin::Struts(double compression, double right_feedback) const {
    Suspension s{};
    s.values[7] = compression;  // byte offset 56
    fm_.suspension_feedback(0, &s);
    fm_.suspension_feedback(2, &s);
    s.values[8] = right_feedback;  // byte offset 64
    fm_.suspension_feedback(1, &s);
}

void Plugin::Step(int n, double dt) const {
    for (int i = 0; i < n; ++i) {
        fm_.simulate(dt);
        DrainForces();
    }
}

int Plugin::DrainForces() const {
    int count = 0;
    double x, y, z, px, py, pz;
    while (fm_.add_local_force_component(x, y, z, px, py, pz)) ++count;
    return count;
}

}  // namespace kt
