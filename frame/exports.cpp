// The plug-in's remaining exports: the step, simulation events, the install path, the
// commands and starts (which hand over to their subsystems) and the host calls the plug-in
// accepts and ignores.
#include <cstdint>
#include <cstring>

#include "avionics/device_links.h"
#include "frame/command_dispatch.h"
#include "host_link/host_contract.h"
#include "host_link/host_interface.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "frame/start_conditions.h"
#include "frame/step.h"

using kestrum::g_aircraft;

namespace {

using kestrum::kEventParamsOffset;
using kestrum::kEventType;
using kestrum::kEventTypeOffset;

// The host's record is plain bytes with fields at fixed offsets, so memcpy is used rather than
// casts that would assume type and alignment. Bytes outside the type and the three parameters stay
// untouched. The event must not be null; the caller checks that.
void WriteEvent(void* event, float p0, float p1, float p2) {
    unsigned char* bytes = static_cast<unsigned char*>(event);
    std::memcpy(bytes + kEventTypeOffset, &kEventType, sizeof kEventType);
    const float params[3] = {p0, p1, p2};
    std::memcpy(bytes + kEventParamsOffset, params, sizeof params);
}

}  // namespace

KESTRUM_EXPORT void ed_fm_simulate(double dt) { kestrum::SimulateStep(g_aircraft, dt); }

KESTRUM_EXPORT void ed_fm_set_plugin_data_install_path(const char* path) {
    (void)path;  // never read
    // The call itself is the signal to create the links. If the host never releases them, the
    // registry's destructor does at unload.
    kestrum::CreateDeviceLinks();
}

// Takes one event type and refuses the rest with false, leaving the stored parameter alone. Only
// the first parameter is kept, widened to double.
KESTRUM_EXPORT bool ed_fm_push_simulation_event(const void* event) {
    if (event == nullptr) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(event);
    std::uint32_t type;
    std::memcpy(&type, bytes + kEventTypeOffset, sizeof type);
    if (type != kEventType) return false;
    float p0;
    std::memcpy(&p0, bytes + kEventParamsOffset, sizeof p0);
    G_Params.event_param = static_cast<double>(p0);
    return true;
}

// Turns a pending event_state of 1 or 2 into one outgoing event; any other state yields false. A
// null pointer returns before the state is touched, so the event stays pending.
KESTRUM_EXPORT bool ed_fm_pop_simulation_event(void* event) {
    if (event == nullptr) return false;
    kestrum::Global_Params& g = G_Params;
    if (g.event_state == 1.0) {
        // Clearing the state makes each request go out once, and a host that polls until false
        // then stops. The parameter received earlier is dropped with it.
        g.event_param = g.event_state = 0.0;
        WriteEvent(event, 2.0f, 2.0f, 62.0f);
        return true;
    }
    // State 2 sends the same event type with all three parameters zero.
    if (g.event_state == 2.0) {
        g.event_param = g.event_state = 0.0;
        WriteEvent(event, 0.0f, 0.0f, 0.0f);
        return true;
    }
    return false;
}

KESTRUM_EXPORT void ed_fm_set_command(int command, float value) {
    kestrum::DispatchCommand(g_aircraft, G_Params, command, value);
}

KESTRUM_EXPORT void ed_fm_cold_start() {
    kestrum::ApplyStartCondition(g_aircraft, kestrum::StartCondition::Cold);
}
KESTRUM_EXPORT void ed_fm_hot_start() {
    kestrum::ApplyStartCondition(g_aircraft, kestrum::StartCondition::GroundHot);
}
KESTRUM_EXPORT void ed_fm_hot_start_in_air() {
    kestrum::ApplyStartCondition(g_aircraft, kestrum::StartCondition::InAir);
}

KESTRUM_EXPORT void ed_fm_configure(const char* path) { (void)path; }
KESTRUM_EXPORT void ed_fm_set_property_numeric(const char* name, float value) {
    (void)name, (void)value;
}
KESTRUM_EXPORT void ed_fm_set_property_string(const char* name, const char* value) {
    (void)name, (void)value;
}
KESTRUM_EXPORT void ed_fm_set_easy_flight(bool on) { (void)on; }
KESTRUM_EXPORT void ed_fm_on_planned_failure(const char* id) { (void)id; }
KESTRUM_EXPORT bool ed_fm_enable_debug_info() { return false; }

KESTRUM_EXPORT bool ed_fm_make_balance(double& ax, double& ay, double& az, double& vx,
                                       double& vy, double& vz, double& omegadot_x,
                                       double& omegadot_y, double& omegadot_z, double& omega_x,
                                       double& omega_y, double& omega_z, double& yaw,
                                       double& pitch, double& roll) {
    (void)ax, (void)ay, (void)az, (void)vx, (void)vy, (void)vz;
    (void)omegadot_x, (void)omegadot_y, (void)omegadot_z, (void)omega_x, (void)omega_y,
        (void)omega_z, (void)yaw, (void)pitch, (void)roll;
    // The references keep whatever the caller put in them, and false reports that no balance was
    // computed.
    return false;
}
