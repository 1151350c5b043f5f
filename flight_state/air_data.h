// The stored atmosphere and state from the host's intake exports, and the air data the
// step derives from them.
#pragma once

#include <cstdint>

#include "host_link/host_services.h"
#include "numeric/last_call.h"

namespace kestrum {

// 1 / 0.3048, rounded; every altitude in feet in the plug-in is made with this one value.
constexpr double kFeetPerMetre = 3.28084;

struct AirData {
    double wind_x = 0.0, wind_y = 0.0, wind_z = 0.0;        // body-axis wind, m/s
    double body_vx = 0.0, body_vy = 0.0, body_vz = 0.0;     // body-axis velocity, m/s
    double airspeed_x = 0.0, airspeed_y = 0.0, airspeed_z = 0.0;  // velocity minus wind
    HostServices host;
    HostCalls calls{host};
    void* total_air_temp_handle = nullptr;  // "TOTAL_AIR_TEMP"
    double gamma = 1.4;                     // ratio of specific heats, never changed
    double oat_k = 0.0;
    double oat_c = 0.0;
    double density_kgm3 = 0.0;
    double dynamic_pressure_pa = 0.0;
    double speed_of_sound_mps = 0.0;
    double ambient_pressure_pa = 0.0;
    double altitude_m = 0.0;
    double altitude_ft = 0.0;
    double tas_mps = 0.0;
    double mach = 0.0;
    double total_pressure_pa = 0.0;
    double eas_mps = 0.0;
    double eas_kt = 0.0;
    std::uint8_t icing = 0;
    LastCall<1> total_pressure_ratio, impact_pressure_ratio;  // the two pitot powers
    double surface_height_m = 0.0;
    double object_height_m = 0.0;
    int surface_type = 0;
    double surface_normal_x = 0.0, surface_normal_y = 0.0, surface_normal_z = 0.0;

    AirData();
};

struct Global_Params;
// Step 5 of the simulation step: derives air data from what the intake stored, publishes
// "TOTAL_AIR_TEMP" and the height above ground.
void UpdateAirData(AirData& air, Global_Params& g);

}  // namespace kestrum
