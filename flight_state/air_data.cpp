/*
 * Derives airspeed, Mach number, pitot pressures, icing and height above ground from the
 * atmosphere and motion already stored in the record. The results form a chain, so the order
 * matters: speed gives Mach, Mach gives total pressure, and total pressure gives equivalent
 * airspeed. Temperature and height go to the host parameter and to g.
 */
#include "flight_state/air_data.h"

#include <cmath>

#include "host_link/global_params.h"

namespace kestrum {

constexpr double kKnotsPerMs = 1.943844;
constexpr double kSeaLevelDensity = 1.225;  // kg/m^3

AirData::AirData() : host(BindHostServices()) {
    total_air_temp_handle = RequestHandle(host, "TOTAL_AIR_TEMP");
}

void UpdateAirData(AirData& air, Global_Params& g) {
    const double v2 = air.airspeed_x * air.airspeed_x + air.airspeed_y * air.airspeed_y +
                      air.airspeed_z * air.airspeed_z;
    air.tas_mps = std::sqrt(v2);
    air.dynamic_pressure_pa = air.density_kgm3 * 0.5 * v2;
    // Without a positive speed of sound, mach keeps its previous value.
    if (air.speed_of_sound_mps > 0.0) air.mach = air.tas_mps / air.speed_of_sound_mps;
    const double p = air.ambient_pressure_pa;
    const double rho = air.density_kgm3;
    const double m2 = air.mach * air.mach;
    air.total_pressure_pa =
        air.total_pressure_ratio([](double x) { return std::pow(x, 3.5); }, 0.2 * m2 + 1.0) * p;
    // Isentropic pitot relation: for subsonic flow the first root gives the true airspeed,
    // so this is the true airspeed scaled by the root of the density ratio.
    air.eas_mps = std::sqrt((7.0 * p / rho) *
                           (air.impact_pressure_ratio(
                                [](double x) { return std::pow(x, 0.28571428571428575); },
                                air.total_pressure_pa / p) -
                            1.0)) *
                 std::sqrt(rho / kSeaLevelDensity);
    air.eas_kt = air.eas_mps * kKnotsPerMs;
    // At Mach 0.5 and 288.15 K the factor is 1.05, giving 302.56 K or about 29.4 deg C.
    const double tat_c = (m2 * (air.gamma - 1.0) * 0.5 + 1.0) * air.oat_k - 273.15;
    PublishNumber(air.calls, air.total_air_temp_handle, tat_c);
    // Both limits are exclusive.
    air.icing = (tat_c < 2.0 && tat_c > -20.0) ? 1 : 0;
    g.height_agl_m = air.altitude_m - air.surface_height_m;
    g.height_agl_ft = g.height_agl_m * kFeetPerMetre;
}

}  // namespace kestrum
