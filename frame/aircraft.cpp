/*
 * Requests six parameter handles through the services record, which is complete before the
 * constructor body runs, and frees the device links at unload before any member is destroyed.
 */
#include "frame/aircraft.h"

#include "avionics/device_links.h"

namespace kestrum {

Aircraft::Aircraft() {
    const HostServices& host = services.host;
    handles.wind_x = RequestHandle(host, "WIND_X");
    handles.wind_y = RequestHandle(host, "WIND_Y");
    handles.units_aoa = RequestHandle(host, "UNITS_AOA");
    handles.sun_value = RequestHandle(host, "SunValue");
    handles.fm_master = RequestHandle(host, "TEST_FmMaster");
    handles.net_master = RequestHandle(host, "TEST_netMaster");
}

Aircraft::~Aircraft() { DestroyDeviceLinks(); }

Aircraft g_aircraft;

}  // namespace kestrum
