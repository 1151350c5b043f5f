// Test access to the plug-in exactly as the host has it: Kestrum.so loaded with dlopen after
// the stand-in host, and spoken to only through its exports and G_Params.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "plugin/global_params.h"
#include "standin_host/standin.h"

namespace kt {

// The host's simulation event record.
struct SimEvent {
    std::uint32_t type;
    char message[512];
    float params[16];
};
static_assert(offsetof(SimEvent, params) == 516, "host layout");

// The host's per-leg suspension record; the plug-in reads offsets 56 and 64.
struct Suspension {
    double values[9];
};

struct Exports {
    void (*simulate)(double);
    void (*set_atmosphere)(double, double, double, double, double, double, double, double);
    void (*set_current_mass_state)(double, double, double, double, double, double, double);
    void (*set_current_state)(double, double, double, double, double, double, double, double,
                              double, double, double, double, double, double, double, double,
                              double, double, double);
    void (*set_current_state_body_axis)(double, double, double, double, double, double, double,
                                        double, double, double, double, double, double, double,
                                        double, double, double, double, double, double);
    void (*set_surface)(double, double, unsigned, double, double, double);
    void (*suspension_feedback)(int, const void*);
    void (*set_command)(int, float);
    void (*add_local_force)(double&, double&, double&, double&, double&, double&);
    bool (*add_local_force_component)(double&, double&, double&, double&, double&, double&);
    void (*add_local_moment)(double&, double&, double&);
    double (*get_param)(unsigned);
    double (*get_shake_amplitude)();
    void (*set_draw_args_v2)(float*, int);
    void (*set_fc3_cockpit_draw_args_v2)(float*, int);
    bool (*change_mass)(double&, double&, double&, double&, double&, double&, double&);
    double (*get_internal_fuel)();
    void (*set_internal_fuel)(double);
    void (*refueling_add_fuel)(double);
    double (*get_external_fuel)();
    void (*set_external_fuel)(int, double, double, double, double);
    void (*unlimited_fuel)(bool);
    void (*on_damage)(int, double);
    bool (*need_to_be_repaired)();
    void (*repair)();
    void (*set_immortal)(bool);
    void (*cold_start)();
    void (*hot_start)();
    void (*hot_start_in_air)();
    void (*release)();
    void (*set_plugin_data_install_path)(const char*);
    bool (*push_simulation_event)(const SimEvent&);
    bool (*pop_simulation_event)(SimEvent&);
    void (*configure)(const char*);
    void (*set_property_numeric)(const char*, float);
    void (*set_property_string)(const char*, const char*);
    void (*set_easy_flight)(bool);
    void (*on_planned_failure)(const char*);
    bool (*enable_debug_info)();
    bool (*make_balance)(double&, double&, double&, double&, double&, double&, double&, double&,
                         double&, double&, double&, double&, double&, double&, double&);
};

// Loads a fresh Kestrum.so (the stand-in host reset first, so the records are built
// against a clean host) and unloads it again. Every test starts from the state of a new
// process.
class Plugin {
public:
    Plugin();
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const Exports& fm() const { return fm_; }
    kestrum::Global_Params& g() const { return *g_; }
    void* symbol(const char* name) const;

    // A stationary aircraft in the standard sea-level atmosphere, still air.
    void SeaLevelAtmosphere() const;
    // Body-axis state: velocity (m/s), angle of attack and sideslip (rad), rates (rad/s).
    void BodyState(double vx, double vy, double vz, double aoa = 0.0, double beta = 0.0,
                   double p = 0.0, double q = 0.0, double r = 0.0) const;
    // Feeds every strut the given compression (and the right-main feedback value).
    void Struts(double compression, double right_feedback = 0.0) const;
    // Runs n steps of dt and drains the force lists after each, as the host does.
    void Step(int n = 1, double dt = 0.006) const;
    // Drains all queued forces; returns their count.
    int DrainForces() const;
    // A command with a panel-encoded value: panel + (position + 2) / 8.
    static float Panel(int panel, float position) {
        return static_cast<float>(panel) + (position + 2.0f) / 8.0f;
    }

private:
    void* handle_ = nullptr;
    Exports fm_{};
    kestrum::Global_Params* g_ = nullptr;
};

// A fixture with a fresh plug-in per test.
class PluginTest : public ::testing::Test {
protected:
    Plugin plugin;
    const Exports& fm() const { return plugin.fm(); }
    kestrum::Global_Params& g() const { return plugin.g(); }
};

}  // namespace kt
