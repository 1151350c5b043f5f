// Kestrum.so as the simulator holds it: loaded with dlopen after the host's own modules
// (CockpitBase.so and WorldGeneral.so are linked into the offline host, so they are
// present before the plug-in binds its services), and reached only through its exports.
#pragma once

#include <string>

#include "plugin/global_params.h"

namespace offline {

// The host's per-leg suspension record; the plug-in reads the doubles at byte offsets 56
// (strut compression) and 64 (the right main leg's feedback value).
struct SuspensionRecord {
    double values[9];
};
constexpr int kCompressionSlot = 7;  // byte offset 56
constexpr int kFeedbackSlot = 8;     // byte offset 64

// X-macro of the exports the host calls: name, return type, parameter list.
#define OFFLINE_PLUGIN_EXPORTS(X)                                                           \
    X(set_plugin_data_install_path, void, (const char*))                                   \
    X(cold_start, void, ())                                                                 \
    X(hot_start, void, ())                                                                  \
    X(hot_start_in_air, void, ())                                                           \
    X(set_atmosphere, void, (double, double, double, double, double, double, double, double)) \
    X(set_current_state, void,                                                              \
      (double, double, double, double, double, double, double, double, double, double,     \
       double, double, double, double, double, double, double, double, double))             \
    X(set_current_state_body_axis, void,                                                    \
      (double, double, double, double, double, double, double, double, double, double,     \
       double, double, double, double, double, double, double, double, double, double))     \
    X(set_surface, void, (double, double, unsigned, double, double, double))                \
    X(set_current_mass_state, void, (double, double, double, double, double, double, double)) \
    X(suspension_feedback, void, (int, const void*))                                        \
    X(set_command, void, (int, float))                                                      \
    X(simulate, void, (double))                                                             \
    X(add_local_force_component, bool, (double&, double&, double&, double&, double&, double&)) \
    X(add_local_moment, void, (double&, double&, double&))                                  \
    X(change_mass, bool, (double&, double&, double&, double&, double&, double&, double&))   \
    X(get_internal_fuel, double, ())                                                        \
    X(set_internal_fuel, void, (double))                                                    \
    X(unlimited_fuel, void, (bool))                                                         \
    X(set_draw_args_v2, void, (float*, int))                                                \
    X(set_fc3_cockpit_draw_args_v2, void, (float*, int))                                    \
    X(get_param, double, (unsigned))                                                        \
    X(get_shake_amplitude, double, ())                                                      \
    X(release, void, ())

struct PluginApi {
#define OFFLINE_FIELD(name, ret, params) ret(*name) params = nullptr;
    OFFLINE_PLUGIN_EXPORTS(OFFLINE_FIELD)
#undef OFFLINE_FIELD
};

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
    PluginApi api_;
    const kestrum::Global_Params* g_ = nullptr;
};

// The plug-in beside the offline host: <bin>/../lib/Kestrum.so, else the build's own path.
std::string DefaultPluginPath();

}  // namespace offline
