// The plug-in's C boundary: every entry point the host calls, declared once, and the host
// records they take, with the byte offsets the plug-in reads and writes.
//
// KESTRUM_HOST_EXPORTS is the one list of the entry points. From it come the declarations
// below (which the definitions include, so the compiler holds each definition to its
// declaration), the table of function pointers through which a program that loads the
// plug-in calls it, the binder that fills that table, and the names the export checks
// expect. A program that drives the plug-in includes this header and nothing else of it
// besides host_link/global_params.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_link/export.h"

// X(result, name without the ed_fm_ prefix, parameter list)
#define KESTRUM_HOST_EXPORTS(X)                                                            \
    X(void, simulate, (double dt))                                                         \
    X(void, set_atmosphere, (double h, double t, double a, double rho, double p,           \
                             double wind_x, double wind_y, double wind_z))                 \
    X(void, set_current_mass_state, (double mass, double cg_x, double cg_y, double cg_z,   \
                                     double ix, double iy, double iz))                     \
    X(void, set_current_state,                                                             \
      (double ax, double ay, double az, double vx, double vy, double vz, double px,        \
       double py, double pz, double omegadot_x, double omegadot_y, double omegadot_z,      \
       double omega_x, double omega_y, double omega_z, double quat_x, double quat_y,       \
       double quat_z, double quat_w))                                                      \
    X(void, set_current_state_body_axis,                                                   \
      (double ax, double ay, double az, double vx, double vy, double vz, double wind_vx,   \
       double wind_vy, double wind_vz, double omegadot_x, double omegadot_y,               \
       double omegadot_z, double omega_x, double omega_y, double omega_z, double yaw,      \
       double pitch, double roll, double angle_of_attack, double angle_of_slide))          \
    X(void, set_surface, (double h, double h_obj, unsigned surface_type, double normal_x,  \
                          double normal_y, double normal_z))                               \
    X(void, suspension_feedback, (int leg, const void* record))                            \
    X(void, set_command, (int command, float value))                                       \
    X(void, add_local_force, (double& x, double& y, double& z, double& pos_x,              \
                              double& pos_y, double& pos_z))                               \
    X(bool, add_local_force_component, (double& x, double& y, double& z, double& pos_x,    \
                                        double& pos_y, double& pos_z))                     \
    X(void, add_local_moment, (double& x, double& y, double& z))                           \
    X(double, get_param, (unsigned index))                                                 \
    X(double, get_shake_amplitude, ())                                                     \
    X(void, set_draw_args_v2, (float* args, int size))                                     \
    X(void, set_fc3_cockpit_draw_args_v2, (float* args, int size))                         \
    X(bool, change_mass, (double& delta_mass, double& pos_x, double& pos_y, double& pos_z, \
                          double& delta_ix, double& delta_iy, double& delta_iz))           \
    X(double, get_internal_fuel, ())                                                       \
    X(void, set_internal_fuel, (double fuel))                                              \
    X(void, refueling_add_fuel, (double fuel))                                             \
    X(double, get_external_fuel, ())                                                       \
    X(void, set_external_fuel, (int station, double fuel, double x, double y, double z))   \
    X(void, unlimited_fuel, (bool on))                                                     \
    X(void, on_damage, (int element, double integrity))                                    \
    X(bool, need_to_be_repaired, ())                                                       \
    X(void, repair, ())                                                                    \
    X(void, set_immortal, (bool on))                                                       \
    X(void, cold_start, ())                                                                \
    X(void, hot_start, ())                                                                 \
    X(void, hot_start_in_air, ())                                                          \
    X(void, release, ())                                                                   \
    X(void, set_plugin_data_install_path, (const char* path))                              \
    X(bool, push_simulation_event, (const void* event))                                    \
    X(bool, pop_simulation_event, (void* event))                                           \
    X(void, configure, (const char* path))                                                 \
    X(void, set_property_numeric, (const char* name, float value))                         \
    X(void, set_property_string, (const char* name, const char* value))                    \
    X(void, set_easy_flight, (bool on))                                                    \
    X(void, on_planned_failure, (const char* id))                                          \
    X(bool, enable_debug_info, ())                                                         \
    X(bool, make_balance, (double& ax, double& ay, double& az, double& vx, double& vy,    \
                           double& vz, double& omegadot_x, double& omegadot_y,             \
                           double& omegadot_z, double& omega_x, double& omega_y,           \
                           double& omega_z, double& yaw, double& pitch, double& roll))

// The declarations: exported where the plug-in defines them, plain C functions elsewhere
// (the unit tests call them in the static library of the same objects).
#if defined(KESTRUM_DEFINES_EXPORTS)
#define KESTRUM_HOST_DECLARE(result, name, params) KESTRUM_EXPORT result ed_fm_##name params;
#else
#define KESTRUM_HOST_DECLARE(result, name, params) extern "C" result ed_fm_##name params;
#endif
KESTRUM_HOST_EXPORTS(KESTRUM_HOST_DECLARE)
#undef KESTRUM_HOST_DECLARE

namespace kestrum {

// The host's simulation event record: a 32-bit type, a 512-byte message, float parameters.
struct SimEvent {
    std::uint32_t type;
    char message[512];
    float params[16];
};
constexpr std::size_t kEventTypeOffset = 0;
constexpr std::size_t kEventParamsOffset = 516;
constexpr std::uint32_t kEventType = 4;  // the only type accepted and emitted
static_assert(offsetof(SimEvent, type) == kEventTypeOffset, "host layout");
static_assert(offsetof(SimEvent, params) == kEventParamsOffset, "host layout");

// The host's per-leg suspension record. Of it the plug-in reads the doubles at byte offsets
// 56 (strut compression) and 64 (the right main leg's feedback value).
struct SuspensionRecord {
    double values[9];
};
constexpr std::size_t kStrutCompressionOffset = 56;
constexpr std::size_t kLegFeedbackOffset = 64;
constexpr int kStrutCompressionSlot = kStrutCompressionOffset / sizeof(double);
constexpr int kLegFeedbackSlot = kLegFeedbackOffset / sizeof(double);
static_assert(sizeof(SuspensionRecord) == kLegFeedbackOffset + sizeof(double), "host layout");

// Suspension legs, as the host numbers them.
enum Leg : int { kNoseLeg = 0, kRightMainLeg = 1, kLeftMainLeg = 2 };

// The exports as a program that loads the plug-in holds them, one pointer per entry point.
struct HostExports {
#define KESTRUM_HOST_POINTER(result, name, params) result(*name) params;
    KESTRUM_HOST_EXPORTS(KESTRUM_HOST_POINTER)
#undef KESTRUM_HOST_POINTER
};

// The exported names, in the order of the list.
constexpr const char* kHostExportNames[] = {
#define KESTRUM_HOST_NAME(result, name, params) "ed_fm_" #name,
    KESTRUM_HOST_EXPORTS(KESTRUM_HOST_NAME)
#undef KESTRUM_HOST_NAME
};
constexpr const char* kGlobalParamsName = "G_Params";

// Fills every pointer of fm with find("ed_fm_<name>") (a function returning void*, such as
// dlsym or GetProcAddress behind a lambda). Returns the first name find does not know, or
// null when all are bound.
template <typename Find>
const char* BindHostExports(HostExports& fm, Find&& find) {
#define KESTRUM_HOST_BIND(result, name, params)                                 \
    fm.name = reinterpret_cast<result(*) params>(find("ed_fm_" #name));         \
    if (fm.name == nullptr) return "ed_fm_" #name;
    KESTRUM_HOST_EXPORTS(KESTRUM_HOST_BIND)
#undef KESTRUM_HOST_BIND
    return nullptr;
}

}  // namespace kestrum
