// The device-link object: the flight model's link to the host's ILS receiver. Created by the
// install-path export, destroyed by the release; at most one exists.
#pragma once

#include <cstdint>

#include "host_link/global_params.h"
#include "host_link/host_services.h"

namespace kestrum {

struct DeviceLinks {
    HostServices parameters;  // cockpit parameters
    HostCalls calls{parameters};  // the parameters' read and publication, taken with them
    HostServices devices;     // host device members and the contexts array
    std::uint8_t linked = 0;  // set once the receiver is powered
    void* ils = nullptr;      // the host's receiver object
    void* elec_sys_ptr_handle = nullptr;  // "ElecSys_PTR"
    void* dial_whole_nxx = nullptr;       // "VOR_DIAL_WHOLE_Nxx"
    void* dial_whole_xnx = nullptr;       // "VOR_DIAL_WHOLE_xNx"
    void* dial_whole_xxn = nullptr;       // "VOR_DIAL_WHOLE_xxN"
    void* dial_dec_nx = nullptr;          // "VOR_DIAL_DEC_Nx"
    void* dial_dec_xn = nullptr;          // "VOR_DIAL_DEC_xN"
    void* ils_gs_handle = nullptr;        // "ILS_GS"
    void* ils_loc_handle = nullptr;       // "ILS_LOC"
};

// The process-wide object; null before the first install-path call and after release.
extern DeviceLinks* g_device_links;

// Replaces any earlier object with a fresh, unlinked one and takes its handles. Without
// memory for a new one, nothing changes.
void CreateDeviceLinks();
// Destroys the object, if any, and forgets it.
void DestroyDeviceLinks();

// Once per step while the object exists: links the receiver to the host's electric system
// until it reports power, then tunes it from the dials and publishes its deviations and
// marker flags (31 to 33).
void UpdateDeviceLinks(DeviceLinks& links, Global_Params& g);

}  // namespace kestrum
