// DC power: two batteries and an engine-driven generator feeding one bus.
#pragma once

#include <cstdint>

#include "host_link/host_services.h"

namespace kestrum {

struct Electrical {
    std::uint8_t battery1_switch = 0;
    double battery1_charge = 100.0;   // percent
    double battery1_voltage = 24.0;   // V
    std::uint8_t battery2_switch = 0;
    double battery2_charge = 100.0;
    double battery2_voltage = 24.0;
    std::uint8_t generator_switch = 0;
    std::uint8_t bus_powered = 0;     // bus above 21 V, or the generator on line
    double bus_voltage = 0.0;
    std::uint8_t generator_online = 0;
    double generator_voltage = 0.0;   // 28 or 0
    std::uint8_t essential_bus = 0;   // copy of bus_powered, every update
    double spare_voltage_1 = 0.0;     // never set
    std::uint8_t generator_bus = 0;   // copy of generator_online, every update
    double spare_voltage_2 = 0.0;     // never set
    HostServices host;
    HostCalls calls{host};
    void* ess_serv_bus_handle = nullptr;  // "ESS_SERV_BUS"
    void* gen_bus_handle = nullptr;       // "GEN_BUS"

    Electrical();

    // A start: with the systems on, the hot state (switches on, buses powered, both bus
    // parameters published); otherwise charged batteries, switches off, buses dead.
    void Start(bool systems_on);
};

struct Global_Params;

// One update of the batteries, the generator and the bus; n is the engine speed / 100.
// The bus follows the generator one update late: this update's bus comes from the
// generator-online flag left by the previous one.
void UpdateElectrical(Electrical& e, Global_Params& g, double dt, double n);

// Batteries full, every switch on, generator and both buses on line, and the two bus
// parameters at 28 V; the bus voltages themselves follow at the next update.
void SetElectricalHotState(Electrical& e);

}  // namespace kestrum
