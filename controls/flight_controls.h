// Primary flight controls (stabilator, ailerons, rudder with yaw damper) and, inside the
// same record, the flaps, slats and speed brake.
#pragma once

#include <optional>

#include "flight_state/flight_state.h"
#include "host_link/host_services.h"
#include "numeric/rate_limiter.h"

namespace kestrum {

struct Global_Params;
struct LandingGear;

// Surface positions read by the aerodynamics and the host outputs.
struct ControlSurfaces {
    double aileron_norm = 0.0;      // 0: actuator / 15.5
    double rudder_norm = 0.0;       // 1: actuator / 30
    double stabilator_deg = 0.0;    // 2
    double stabilator_norm = 0.0;   // 3: deflection / 15
    double flap_norm = 0.0;         // 4
    double flap_norm_copy = 0.0;    // 5: same value as 4
    double slat_norm = 0.0;         // 6
    double speed_brake_norm = 0.0;  // 7
};

struct PitchChannel {
    HostServices host;
    HostCalls calls{host};
    const FlightState* state;
    ControlSurfaces* surfaces;
    void* indication_handle = nullptr;  // "ControlInd_PITCH"
    struct Travel { static constexpr double rate = 60.0, lower = -6.6, upper = 15.0; };
    FixedRateLimiter<Travel> stabilator;  // degrees
    double trim_deg = 0.0;         // -3 .. 8, bounded by the trim commands
    double trim_step = 0.02;       // degrees per trim command
    double command_deg = 0.0;
    double input = 0.0;            // stick -1 .. 1

    PitchChannel(const FlightState& s, ControlSurfaces& c);
};

struct RollChannel {
    HostServices host;
    HostCalls calls{host};
    const FlightState* state;
    ControlSurfaces* surfaces;
    void* indication_handle = nullptr;  // "ControlInd_ROLL"
    struct Travel { static constexpr double rate = 60.0, lower = -15.5, upper = 15.5; };
    FixedRateLimiter<Travel> aileron;  // degrees
    double trim = 0.0;             // -1 .. 1, bounded by the trim commands
    double trim_step = 0.002;
    double combined_command = 0.0; // -1 .. 1
    double command_deg = 0.0;
    double input = 0.0;            // stick -1 .. 1

    RollChannel(const FlightState& s, ControlSurfaces& c);
};

struct YawChannel {
    HostServices host;
    HostCalls calls{host};
    const FlightState* state;
    ControlSurfaces* surfaces;
    void* indication_handle = nullptr;  // "ControlInd_PEDAL"
    bool yaw_damper_switch = true;
    double sideslip_gain = 3.0;
    double washout_e = 0.0;
    double washout_i = 0.0;
    double rudder_trim = 0.0;         // -1 .. 1
    float rudder_trim_switch = 0.0f;  // trim rate command
    struct Travel { static constexpr double rate = 120.0, lower = -30.0, upper = 30.0; };
    FixedRateLimiter<Travel> rudder;  // degrees
    // The yaw input itself lives in G_Params so that other modules see it.

    YawChannel(const FlightState& s, ControlSurfaces& c);
};

struct SpeedBrake {
    HostServices host;
    HostCalls calls{host};
    ControlSurfaces* surfaces;
    struct Travel { static constexpr double rate = 25.0, lower = 0.0, upper = 60.0; };
    FixedRateLimiter<Travel> actuator;  // degrees
    double switch_position = -1.0;  // 1 extend, 0 hold, -1 retract
    double held_target = 0.0;
    double full_extension = 60.0;

    explicit SpeedBrake(ControlSurfaces& c);
};

struct Flaps {
    HostServices host;
    HostCalls calls{host};
    ControlSurfaces* surfaces;
    struct FlapTravel { static constexpr double rate = 9.0, lower = 0.0, upper = 50.0; };
    FixedRateLimiter<FlapTravel> flap_actuator;  // degrees
    float mode = 1.0f;          // 1 normal, 0 emergency
    double lever_scale = 50.0;  // degrees per unit of lever
    double flap_target = 0.0;
    struct SlatTravel { static constexpr double rate = 12.0, lower = 0.0, upper = 25.0; };
    FixedRateLimiter<SlatTravel> slat_actuator;  // degrees
    double slat_target = 0.0;
    float lever = 0.0f;         // 0 .. 1

    explicit Flaps(ControlSurfaces& c);
};

struct FlightControls {
    HostServices host;
    HostCalls calls{host};
    const LandingGear* gear;
    FlightState state;
    ControlSurfaces surfaces;
    PitchChannel pitch;
    RollChannel roll;
    YawChannel yaw;
    Flaps flaps;
    SpeedBrake speed_brake;

    explicit FlightControls(const LandingGear& g);

    // A start: flap lever up in normal mode; the pitch trim set where a start gives one.
    void Start(std::optional<double> pitch_trim_deg);
    // The release: inputs, trims, channel commands and the yaw washout to 0 (the yaw input
    // in g too), the speed brake retracting from its stowed position.
    void Release(Global_Params& g);
};

struct Global_Params;

// One controls update: the pitch, roll and yaw channels, then the speed brake and the
// flaps and slats. Reads the yaw input and DC voltage B from `g` and writes the speed-brake
// and flap flags there. Stabilator and ailerons move only with primary hydraulics.
void UpdateFlightControls(FlightControls& c, Global_Params& g, double dt,
                          bool primary_hydraulics, bool utility_hydraulics,
                          bool emergency_hydraulics, double eas_kt);

}  // namespace kestrum
