// Kestrum.so as the simulator holds it: loaded with dlopen after the host's own modules
// (CockpitBase.so and WorldGeneral.so are linked into the offline host, so they are
// present before the plug-in binds its services), and reached only through its exports.
#pragma once

#include <string>

#include "plugin/global_params.h"
#include "tests/support/exports.h"

namespace offline {

// The host's per-leg suspension record (kt::Suspension); the plug-in reads the doubles at
// byte offsets 56 (strut compression) and 64 (the right main leg's feedback value).
using SuspensionRecord = kt::Suspension;
constexpr int kCompressionSlot = 7;  // byte offset 56
constexpr int kFeedbackSlot = 8;     // byte offset 64

// The exports, declared as the host declares them; the link binds the ones the host calls
// (the others stay null).
using PluginApi = kt::Exports;

#define OFFLINE_PLUGIN_EXPORTS(X)                                                          \
    X(set_plugin_data_install_path) X(cold_start) X(hot_start) X(hot_start_in_air)         \
    X(set_atmosphere) X(set_current_state) X(set_current_state_body_axis) X(set_surface)   \
    X(set_current_mass_state) X(suspension_feedback) X(set_command) X(simulate)            \
    X(add_local_force_component) X(add_local_moment) X(change_mass) X(get_internal_fuel)   \
    X(set_internal_fuel) X(unlimited_fuel) X(set_draw_args_v2)                             \
    X(set_fc3_cockpit_draw_args_v2) X(get_param) X(get_shake_amplitude) X(release)

class PluginLink {
public:
    PluginLink() = default;
    ~PluginLink();
    PluginLink(const PluginLink&) = delete;
    PluginLink& operator=(const PluginLink&) = delete;

    // Resets the stand-in host, loads the plug-in fresh and binds every export; false with
    // a message when the library or one of its exports is missing.
    bool Load(const std::string& path, std::string& error);
    void Unload();

    const PluginApi& api() const { return api_; }
    const kestrum::Global_Params& g() const { return *g_; }

private:
    void* handle_ = nullptr;
    PluginApi api_{};
    const kestrum::Global_Params* g_ = nullptr;
};

// The folder of the running program.
std::string ProgramDir();

// The plug-in beside the running program: <bin>/../lib/Kestrum.so (the build tree and an
// installed copy share the layout).
std::string DefaultPluginPath();

}  // namespace offline
