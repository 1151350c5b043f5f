// The small records the simulation step owns itself.
#pragma once

#include <cstdint>

#include "host_link/host_services.h"
#include "numeric/rate_limiter.h"

namespace kestrum {

struct AirData;

struct FuelRecord {
    double internal_kg = 0.0;
    double capacity_kg = 1317.23224248;
    double low_fuel_kg = 158.7573295;
    std::uint8_t unlimited = 0;

    // Flag 15 and parameter 2121.
    bool Low() const { return internal_kg <= low_fuel_kg; }
};

constexpr int kDamageElements = 336;

struct DamageCanopy {
    double damage[kDamageElements] = {};
    std::uint8_t immortal = 0;
    RateLimiter canopy = MakeRateLimiter(0.5, 0.0, 0.9);
    std::uint8_t canopy_switch = 0;

    double CanopyPosition() const { return canopy.current; }
};

struct Positioner {
    RateLimiter actuator = MakeRateLimiter(1.0, 0.0, 1.0);
    double position = 0.0;  // copy of the actuator after each update
    std::uint8_t positioner_switch = 0;
};

struct Cabin {
    const AirData* air;
    double cabin_altitude_m = 0.0;
    double differential_pressure_pa = 0.0;
    std::uint8_t icing = 0;
    double pitot_heat = 0.0;  // vetoes "PITOT_ICED" when non-zero; nothing sets it
    HostServices host;
    void* pitot_iced_handle = nullptr;  // "PITOT_ICED"

    explicit Cabin(const AirData& a);
};

struct Bleed {
    std::uint8_t bleed_switch = 0;
    float setting = 1.0f;
    double pressure_pa = 0.0;
    double reference_pa = 101325.0;
};

// Holds nothing but a services copy; the single-name handles are obtained through it.
struct PlainServices {
    HostServices host;
    PlainServices() : host(BindHostServices()) {}
};

struct Ccip {
    double gravity = 9.80665;
    HostServices host;
    void* ccip_handle = nullptr;  // "CCIP_V"
    Ccip();
};

struct VelocityVector {
    HostServices host;
    void* vertical_handle = nullptr;    // "VelVecVert"
    void* horizontal_handle = nullptr;  // "VelVecHorz"
    VelocityVector();
};

// The handles of single-name parameters, taken last at load through the plain services.
struct SingleNameHandles {
    void* wind_x = nullptr;         // "WIND_X"
    void* wind_y = nullptr;         // "WIND_Y"
    void* units_aoa = nullptr;      // "UNITS_AOA"
    void* sun_value = nullptr;      // "SunValue"
    void* fm_master = nullptr;      // "TEST_FmMaster"
    void* net_master = nullptr;     // "TEST_netMaster"
};

}  // namespace kestrum
