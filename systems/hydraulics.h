// Engine-driven pump, air-driven turbine and the four hydraulic pressures (0 .. 3000).
#pragma once

#include <cstdint>

#include "host_link/host_services.h"

namespace kestrum {

struct Hydraulics {
    HostServices host;
    HostCalls calls{host};
    double pump_pressure = 0.0;
    double turbine_speed = 0.0;       // written by the step while deployed beyond 0.8
    std::uint8_t low_engine_speed_latch = 0;
    double turbine_phase = 0.0;       // animation phase 0 .. 1, written by the step
    double turbine_deployment = 0.0;  // 0 stowed .. 1 deployed
    std::uint8_t deploy_request = 0;
    std::uint8_t turbine_hold_latch = 0;
    double pressure1 = 0.0;
    double pressure2 = 0.0;
    double pressure3 = 0.0;
    double pressure4 = 0.0;

    Hydraulics() : host(BindHostServices()) {}

    // A start with pressures 1 and 2 at start_pressure12 and 3 at start_pressure3: the turbine
    // stowed and still, its latches clear.
    void Start(double start_pressure12, double start_pressure3);
};

struct Global_Params;

// One update of the pump, the four pressures and the turbine's deployment, with the wheel
// brake commands (0 .. 1) that drain pressure 3; reads the engine speed from G_Params.
void UpdateHydraulics(Hydraulics& h, Global_Params& g, double dt, double left_brake,
                      double right_brake);

// The air-driven turbine's speed and animation phase (outside argument 61) while it is
// deployed beyond 0.8, from the equivalent airspeed in m/s.
void UpdateAirDrivenTurbine(Hydraulics& h, double eas_mps, double dt);

// The supplies the gear, the positioner and the flight controls run on, from the pressures
// in G_Params (psi).
bool UtilityHydraulics(const Global_Params& g);
bool PrimaryHydraulics(const Global_Params& g);
bool EmergencyHydraulics(const Global_Params& g);

}  // namespace kestrum
