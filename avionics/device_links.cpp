#include "avionics/device_links.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace kestrum {

DeviceLinks* g_device_links = nullptr;

namespace {

constexpr unsigned kElecSysTextSize = 20;  // bytes, terminator included
// A device's script link points this far past the start of its host object.
constexpr std::uintptr_t kLinkOffsetBytes = 32;
constexpr int kIlsContextIndex = 6;
constexpr std::size_t kReceiverOffsetBytes = 192;  // within the context object
constexpr int kBusNumber = 1;

// Truncation of a sum of truncated dial products. The dials hold digit / 10; anything
// beyond the int range (or NaN) from the host saturates instead of overflowing the cast.
int TruncToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

// Finds the receiver and powers it from the electric system that "ElecSys_PTR" names.
// Any missing piece leaves the flag clear, so the next step tries again.
void Link(DeviceLinks& d) {
    const HostServices& params = d.parameters;
    const HostServices& dev = d.devices;

    char text[kElecSysTextSize] = {};
    if (params.parameter_value_to_string)
        params.parameter_value_to_string(d.elec_sys_ptr_handle, text, kElecSysTextSize);
    // A host that fills the whole buffer leaves no terminator; the scan stops inside it.
    text[kElecSysTextSize - 1] = '\0';
    // An empty text (the usual answer until the cockpit fills it in) scans as nothing.
    if (text[0] == '\0') return;
    void* named = nullptr;
    if (std::sscanf(text, "%p.0", &named) != 1) return;
    // On the integer form, so that a small address minus the offset stays defined.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(named);
    if (address == 0 || address - kLinkOffsetBytes == 0) return;
    void* electric_system = reinterpret_cast<void*>(address - kLinkOffsetBytes);

    void* dc = dev.elec_get_dc_bus ? dev.elec_get_dc_bus(electric_system, kBusNumber) : nullptr;
    void* ac = dev.elec_get_ac_bus ? dev.elec_get_ac_bus(electric_system, kBusNumber) : nullptr;
    if (dc == nullptr || ac == nullptr) return;

    if (dev.contexts == nullptr) return;
    const void* context = dev.contexts[kIlsContextIndex];
    if (context == nullptr) return;
    std::memcpy(&d.ils, static_cast<const unsigned char*>(context) + kReceiverOffsetBytes,
                sizeof d.ils);
    if (d.ils == nullptr) {
        d.linked = 0;
        return;
    }

    if (dev.ils_connect_elec_power) dev.ils_connect_elec_power(d.ils, dc, ac);
    if (dev.ils_set_elec_power) dev.ils_set_elec_power(d.ils, true);
    d.linked = (dev.ils_get_elec_power && dev.ils_get_elec_power(d.ils)) ? 1 : 0;
}

// Allocated and freed through the nothrow pair of allocation functions, so no exception
// leaves the host's call and whatever replaces the global allocation functions sees
// matching calls.
DeviceLinks* NewDeviceLinks() {
    void* storage = ::operator new(sizeof(DeviceLinks), std::nothrow);
    return storage ? new (storage) DeviceLinks{} : nullptr;
}

void DeleteDeviceLinks(DeviceLinks* links) {
    if (links == nullptr) return;
    links->~DeviceLinks();
    ::operator delete(links, std::nothrow);
}

void SetMarkerFlag(std::uint8_t& flag, bool (*marker)(const void*), const void* ils) {
    if (marker) flag = marker(ils) ? 1 : 0;
}

}  // namespace

void CreateDeviceLinks() {
    // Without memory the earlier object, if any, stays.
    DeviceLinks* links = NewDeviceLinks();
    if (links == nullptr) return;
    links->parameters = BindHostServices();
    links->calls = HostCalls(links->parameters);
    links->ils_gs_handle = RequestHandle(links->parameters, "ILS_GS");
    links->ils_loc_handle = RequestHandle(links->parameters, "ILS_LOC");
    links->devices = BindHostServices();
    links->elec_sys_ptr_handle = RequestHandle(links->devices, "ElecSys_PTR");
    links->dial_whole_nxx = RequestHandle(links->devices, "VOR_DIAL_WHOLE_Nxx");
    links->dial_whole_xnx = RequestHandle(links->devices, "VOR_DIAL_WHOLE_xNx");
    links->dial_whole_xxn = RequestHandle(links->devices, "VOR_DIAL_WHOLE_xxN");
    links->dial_dec_nx = RequestHandle(links->devices, "VOR_DIAL_DEC_Nx");
    links->dial_dec_xn = RequestHandle(links->devices, "VOR_DIAL_DEC_xN");
    DeleteDeviceLinks(g_device_links);
    g_device_links = links;
}

void DestroyDeviceLinks() {
    DeleteDeviceLinks(g_device_links);
    g_device_links = nullptr;
}

void UpdateDeviceLinks(DeviceLinks& d, Global_Params& g) {
    if (!d.linked) Link(d);
    if (!d.linked) return;

    const HostCalls& params = d.calls;
    const HostServices& dev = d.devices;
    const double w1 = ReadNumber(params, d.dial_whole_nxx);
    const double w2 = ReadNumber(params, d.dial_whole_xnx);
    const double w3 = ReadNumber(params, d.dial_whole_xxn);
    const double d1 = ReadNumber(params, d.dial_dec_nx);
    const double d2 = ReadNumber(params, d.dial_dec_xn);

    // Each digit / 10 times ten times its place value, truncated on its own: 0.1, 0.0, 0.8
    // give 100 + 0 + 8 MHz; 0.5, 0.5 give 500 + 50 kHz.
    const double mhz = std::trunc(1000.0 * w1) + std::trunc(100.0 * w2) + std::trunc(10.0 * w3);
    const double khz = std::trunc(1000.0 * d1) + std::trunc(100.0 * d2);
    if (dev.ils_set_frequency_mhz) dev.ils_set_frequency_mhz(d.ils, TruncToInt(mhz));
    if (dev.ils_set_frequency_khz) dev.ils_set_frequency_khz(d.ils, TruncToInt(khz));

    if (dev.ils_get_glideslope_deviation)
        PublishNumber(params, d.ils_gs_handle, dev.ils_get_glideslope_deviation(d.ils));
    if (dev.ils_get_localizer_deviation)
        PublishNumber(params, d.ils_loc_handle, dev.ils_get_localizer_deviation(d.ils));

    SetMarkerFlag(g.flags[kFlagInnerMarker], dev.ils_is_inner_marker_signal, d.ils);
    SetMarkerFlag(g.flags[kFlagMiddleMarker], dev.ils_is_middle_marker_signal, d.ils);
    SetMarkerFlag(g.flags[kFlagOuterMarker], dev.ils_is_outer_marker_signal, d.ils);
}

}  // namespace kestrum
