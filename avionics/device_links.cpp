#include "avionics/device_links.h"

namespace kestrum {

DeviceLinks* g_device_links = nullptr;

void CreateDeviceLinks() {
    DeviceLinks* links = new DeviceLinks{};
    links->parameters = BindHostServices();
    links->ils_gs_handle = RequestHandle(links->parameters, "ILS_GS");
    links->ils_loc_handle = RequestHandle(links->parameters, "ILS_LOC");
    links->devices = BindHostServices();
    links->elec_sys_ptr_handle = RequestHandle(links->devices, "ElecSys_PTR");
    links->dial_whole_nxx = RequestHandle(links->devices, "VOR_DIAL_WHOLE_Nxx");
    links->dial_whole_xnx = RequestHandle(links->devices, "VOR_DIAL_WHOLE_xNx");
    links->dial_whole_xxn = RequestHandle(links->devices, "VOR_DIAL_WHOLE_xxN");
    links->dial_dec_nx = RequestHandle(links->devices, "VOR_DIAL_DEC_Nx");
    links->dial_dec_xn = RequestHandle(links->devices, "VOR_DIAL_DEC_xN");
    delete g_device_links;
    g_device_links = links;
}

void DestroyDeviceLinks() {
    delete g_device_links;
    g_device_links = nullptr;
}

}  // namespace kestrum
