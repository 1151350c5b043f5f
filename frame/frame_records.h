// The small records the frame owns itself, and their per-step operations: fuel, damage and
// canopy, the positioner, the services and single-name handles of the aircraft.
#pragma once

#include <cstdint>

#include "host_link/host_services.h"
#include "numeric/rate_limiter.h"

namespace kestrum {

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
    struct CanopyTravel { static constexpr double rate = 0.5, lower = 0.0, upper = 0.9; };
    FixedRateLimiter<CanopyTravel> canopy;
    std::uint8_t canopy_switch = 0;

    double CanopyPosition() const { return canopy.current; }
    // A start: the canopy open or closed at once, with no travel, and its switch to match.
    void Start(bool canopy_open);
};

struct Positioner {
    struct Travel { static constexpr double rate = 1.0, lower = 0.0, upper = 1.0; };
    FixedRateLimiter<Travel> actuator;
    double position = 0.0;  // copy of the actuator after each update
    std::uint8_t positioner_switch = 0;
    // A start: retracted, switch off.
    void Start();
};

// Holds nothing but a services copy; the single-name handles are obtained through it.
struct PlainServices {
    HostServices host;
    HostCalls calls{host};
    PlainServices() : host(BindHostServices()) {}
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

struct Global_Params;

// Burns (starter + engine fuel flow, kg/s) x dt unless the fuel is unlimited, never below
// 0; flag 15 at or below the low-fuel threshold.
void BurnFuel(FuelRecord& fuel, Global_Params& g, double fuel_flow_kgps, double dt);

// Moves the canopy toward open (switch set) or closed; flag 11 while it is open at all.
void UpdateCanopy(DamageCanopy& dc, Global_Params& g, double dt);

// Extends the positioner while its switch is set and retracts it only with utility
// hydraulics; flag 9 while it travels.
void UpdatePositioner(Positioner& pos, Global_Params& g, double dt, bool utility_hydraulics);

// Flag 10: the engine running at 60 % or more while not armed.
void UpdateEngineRunningUnarmedFlag(Global_Params& g, bool armed);

// The host's simulation event parameter: event 2 turns the aircraft's nose (a yaw moment
// removed from the aerodynamic moment's z), event 1 with the engine above 98 % and event 3
// set the state that ed_fm_pop_simulation_event answers.
void UpdateSimulationEvents(Global_Params& g, double& moment_z, double engine_speed_pct);

}  // namespace kestrum
