/*
 * Asks the host whether this instance is the master and lets the answer choose the source of the
 * pilot inputs: a master keeps its own, another instance overwrites them with what OutsideArgs
 * writes on the master. The scene light is published separately, so a start can do it without
 * touching the role.
 */
#include "frame/role.h"

#include "frame/aircraft.h"
#include "host_link/global_params.h"
#include "host_link/host_contract.h"

namespace kestrum {

void UpdateRole(Aircraft& a, Global_Params& g) {
    const HostServices& host = a.services.host;
    const HostCalls& calls = a.services.calls;
    // If the host supplies no such function, the instance counts as not master and reads the
    // inputs below.
    a.fm_master = (host.is_fm_master && host.is_fm_master()) ? 1 : 0;
    PublishNumber(calls, a.handles.fm_master, a.fm_master ? 1.0 : 0.0);
    const bool net_master = host.is_net_master && host.is_net_master();
    PublishNumber(calls, a.handles.net_master, net_master ? 1.0 : 0.0);
    if (a.fm_master) return;
    // Not the master: the master's pilot inputs, from the outside-model arguments.
    auto synced = [&calls](int arg) { return GetExternalArg(calls, arg); };
    a.controls.pitch.input = static_cast<double>(synced(sync_arg::kPitchInput));
    a.controls.roll.input = static_cast<double>(synced(sync_arg::kRollInput));
    g.yaw_input = static_cast<double>(synced(sync_arg::kYawInput));
    // Undoes the division by 100 in OutsideArgs: 0.75 becomes 75.
    a.engine.core.throttle = static_cast<double>(synced(sync_arg::kThrottle)) * 100.0;
    a.damage_canopy.canopy_switch = synced(sync_arg::kCanopySwitch) != 0.0f ? 1 : 0;
    a.positioner.positioner_switch = synced(sync_arg::kPositionerSwitch) != 0.0f ? 1 : 0;
    a.gear.gear_handle = static_cast<double>(synced(sync_arg::kGearHandle));
    a.controls.flaps.lever = synced(sync_arg::kFlapLever);
}

void PublishSceneLight(const Aircraft& a) {
    const HostServices& host = a.services.host;
    if (host.get_scene_luminance_normed)
        PublishNumber(a.services.calls, a.handles.sun_value,
                      static_cast<double>(host.get_scene_luminance_normed()));
}

}  // namespace kestrum
