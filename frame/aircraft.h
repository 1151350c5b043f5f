// The registry: every process-wide record of the plug-in, declared in load order. The one
// instance is built while the library loads (each member completes before the next starts)
// and destroyed in reverse order when it unloads. A record that talks to the host takes its
// own services copy and its parameter handles in its constructor.
#pragma once

#include <cstdint>

#include "aero/aero_model.h"
#include "avionics/flight_cues.h"
#include "avionics/warning_lights.h"
#include "controls/flight_controls.h"
#include "controls/landing_gear.h"
#include "engine/engine.h"
#include "engine/engine_tables.h"
#include "flight_state/air_data.h"
#include "flight_state/flight_state.h"
#include "frame/dispatcher.h"
#include "frame/frame_records.h"
#include "systems/cabin.h"
#include "systems/electrical.h"
#include "systems/exterior_lights.h"
#include "systems/hydraulics.h"

namespace kestrum {

struct Aircraft {
    EngineTables engine_tables;                          // 1
    AirData air;                                         // 2
    AeroModel aero{air};                                 // 3
    FuelRecord fuel;                                     // 4
    DamageCanopy damage_canopy;                          // 5
    Electrical electrical;                               // 6
    ExteriorLights lights{electrical};                   // 7
    Engine engine{engine_tables, electrical, air};       // 8
    LandingGear gear;                                    // 9
    Positioner positioner;                               // 10
    FlightControls controls{gear};                       // 11
    Hydraulics hydraulics;                               // 12
    Cabin cabin{air};                                    // 13
    Bleed bleed;                                         // 14
    PlainServices services;                              // 15
    Ccip ccip;                                           // 16
    VelocityVector velocity_vector;                      // 17
    Dispatcher dispatcher;                               // 18
    WarningLights warnings{electrical};                  // 19
    SingleNameHandles handles;                           // 20, filled by the constructor

    // Process-wide values that belong to no record.
    MassState mass;             // inertias from the mass-state intake
    double right_main_feedback = 0.0;  // suspension feedback value of the right main leg
    std::uint8_t fm_master = 0;        // is_fm_master at the start of the latest step
    double mass_change = 0.0;          // always 0; the step clears it

    Aircraft();
    ~Aircraft();  // also frees a device-link object the host never released
    Aircraft(const Aircraft&) = delete;
    Aircraft& operator=(const Aircraft&) = delete;
};

// The process-wide instance.
extern Aircraft g_aircraft;

}  // namespace kestrum
