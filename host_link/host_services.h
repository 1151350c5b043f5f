// The host's cockpit services, looked up by name in the host's already-loaded modules.
// Every record that talks to the host holds its own copy, taken when it is built.
// A service that was not found is a null entry and is never called.
#pragma once

namespace kestrum {

// Host members are called through plain function pointers whose first parameter is the
// object: on both x64 ABIs that is how a non-virtual member receives `this`, and a returned
// reference arrives as a pointer.
struct HostServices {
    // ed_cockpit_ functions (C linkage)
    void* (*get_parameter_handle)(const char* name);
    void (*update_parameter_with_string)(void* handle, const char* text);
    void (*update_parameter_with_number)(void* handle, double value);
    bool (*parameter_value_to_number)(const void* handle, double* out, bool interpolated);
    bool (*parameter_value_to_string)(const void* handle, char* buffer, unsigned size);
    int (*compare_parameters)(void* a, void* b);
    void (*dispatch_action_to_device)(unsigned device, unsigned action, double value);
    void (*set_draw_argument)(int index, float value);
    float (*get_draw_argument)(int index);
    void (*set_external_draw_argument)(int index, float value);
    float (*get_external_draw_argument)(int index);

    // cockpit::avSyncable (static members)
    bool (*is_fm_master)();
    bool (*is_multiplayer)();
    bool (*is_net_master)();
    int (*num_slot)();

    // cockpit::avTACAN: seven entries that are bound and never called; nothing names them,
    // so they stay null.
    void* tacan[7];

    // cockpit::avILS members; the first argument is the receiver object
    void (*ils_set_elec_power)(void* ils, bool on);
    void (*ils_connect_elec_power)(void* ils, void* dc_wire, void* ac_wire);
    bool (*ils_get_elec_power)(const void* ils);
    void (*ils_set_frequency_mhz)(void* ils, int mhz);
    void (*ils_set_frequency_khz)(void* ils, int khz);
    double (*ils_get_localizer_deviation)(const void* ils);
    double (*ils_get_glideslope_deviation)(const void* ils);
    bool (*ils_is_inner_marker_signal)(const void* ils);
    bool (*ils_is_middle_marker_signal)(const void* ils);
    bool (*ils_is_outer_marker_signal)(const void* ils);

    // cockpit::avSimpleElectricSystem members: the bus wire, null for none
    void* (*elec_get_dc_bus)(void* electric_system, int n);
    void* (*elec_get_ac_bus)(void* electric_system, int n);

    float (*get_scene_luminance_normed)();

    // MapCoordsSpace::MapCoords, from WorldGeneral; bound, never called
    double (*map_latitude)(const void* coords);
    double (*map_longitude)(const void* coords);

    // address of cockpit::ccCockpitContext::contexts, an array of context pointers
    void** contexts;
};

constexpr int kHostServiceCount = 38;
static_assert(sizeof(HostServices) == kHostServiceCount * sizeof(void*),
              "HostServices holds exactly its 38 pointer entries");

// One row per entry of HostServices, in its order: the module the entry lives in and the
// exported name. Members carry the platform compiler's decorated name; the seven TACAN
// entries have no name (null).
struct HostServiceName {
    const char* module;  // "CockpitBase" or "WorldGeneral"
    const char* name;
};
extern const HostServiceName kHostServiceNames[kHostServiceCount];

// Looks every entry up in the already-loaded host modules, CockpitBase first. Loads
// nothing and checks nothing: a missing module or name leaves a null entry.
HostServices BindHostServices();

// A parameter handle, or null when the handle service is missing.
inline void* RequestHandle(const HostServices& host, const char* name) {
    return host.get_parameter_handle ? host.get_parameter_handle(name) : nullptr;
}

// The services a record calls in every step, taken once from its own copy when the record
// is built. A missing one is replaced by one that does nothing (a read leaves its preset
// alone, a get answers 0), so that each call is the call alone, with no test before it.
// A publication also needs the handle service (without it no handle was ever obtained), so
// without that service the publication is the do-nothing one too.
struct HostCalls {
    void (*publish_number)(void* handle, double value);
    bool (*read_number)(const void* handle, double* out, bool interpolated);
    void (*set_cockpit_arg)(int index, float value);
    void (*set_external_arg)(int index, float value);
    float (*get_cockpit_arg)(int index);
    float (*get_external_arg)(int index);

    explicit HostCalls(const HostServices& host);
};

// The safe calls, inline since they run dozens of times per step. A read is preset to 0
// and its status ignored; a get of a missing service answers 0.
inline void PublishNumber(const HostCalls& calls, void* handle, double value) {
    calls.publish_number(handle, value);
}
inline double ReadNumber(const HostCalls& calls, const void* handle) {
    double value = 0.0;
    calls.read_number(handle, &value, false);
    return value;
}
inline void SetCockpitArg(const HostCalls& calls, int index, float value) {
    calls.set_cockpit_arg(index, value);
}
inline void SetExternalArg(const HostCalls& calls, int index, float value) {
    calls.set_external_arg(index, value);
}
inline float GetCockpitArg(const HostCalls& calls, int index) {
    return calls.get_cockpit_arg(index);
}
inline float GetExternalArg(const HostCalls& calls, int index) {
    return calls.get_external_arg(index);
}

}  // namespace kestrum
