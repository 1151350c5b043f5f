// The jet engine with its gas-turbine starter and the throttle quadrant.
#pragma once

#include "host_link/host_services.h"
#include "numeric/bounded_list.h"

namespace kestrum {

struct AirData;
struct Electrical;
struct EngineTables;
struct Global_Params;

struct Vec3 {
    double x, y, z;
};

constexpr std::size_t kThrustListCapacity = 64;

struct Starter {
    HostServices host;
    HostCalls calls{host};
    void* gts_rpm_handle = nullptr;  // "GTS_RPM"
    double target = 0.0;             // percent
    double speed = 0.0;              // percent (S)
    double fuel_flow_kgps = 0.0;
    double timer_s = 45.0;           // time left at full starter speed
    bool ready = false;              // S >= 87 at the start of the last update
    bool engaged = false;            // S >= 90 at the start of the last update
    bool starter_and_fan = false;    // N1 > 10 with the starter engaged; feeds flag 43
    const Electrical* electrical;
    const AirData* air;

    Starter(const Electrical& e, const AirData& a);
};

struct EngineCore {
    HostServices host;
    HostCalls calls{host};
    void* egt_handle = nullptr;       // "ENGINE_EGT"
    void* epr_handle = nullptr;       // "EPR"
    void* hpc_press_handle = nullptr; // "HPC_Press"
    // One (thrust, 0, 0) per update, drained by the host; a host that never drains keeps
    // the newest kThrustListCapacity elements.
    BoundedList<Vec3> thrust_list{kThrustListCapacity};
    double thrust_n = 0.0;
    double throttle = 0.0;            // percent
    double temperature_target = 0.0;  // deg C
    double temperature_rate = 0.0;    // deg C / s
    double scheduled_temperature = 0.0;
    double light_off_offset = 375.0;
    double light_off_temperature = 0.0;
    double egt_c = 20.0;              // exhaust temperature
    double fuel_flow_kgps = 0.0;
    double speed = 0.0;               // N, percent
    double speed_target = 0.0;
    double speed_rate = 0.0;          // percent per second
    double n1 = 0.0;                  // percent
    const AirData* air;
    Vec3 thrust_point{-5.0, 0.0, 0.0};  // m, body axes
    double engine_switch = 0.0;       // 0 off, 0.5 on, 1 start
    float throttle_lever = 0.0f;      // 0 OFF, 0.2 IDLE, 1 full
    bool fuel_cutoff = false;
    double ignition_boost = 0.0;      // deg C

    explicit EngineCore(const AirData& a);
};

struct ThrottleQuadrant {
    HostServices host;
    HostCalls calls{host};
    void* throttle_handle = nullptr;  // "ControlInd_THROTTLE"
    void* n1_handle = nullptr;        // "N1_RPM"
    bool approach_idle = false;       // gear down and locked, no weight on wheels
    int state = 0;                    // 0 off, 1 motoring, 2 starting, 3 running
    double idle_speed = 55.0;         // percent

    ThrottleQuadrant();
};

// What a start gives the engine.
struct EngineStart {
    enum class Throttle { Keep, Set, IdleFloor };  // IdleFloor: approach idle or 0
    double n1_pct;
    double speed_pct;
    Throttle throttle;
    double throttle_pct;  // with Throttle::Set
    double engine_switch;
    bool fuel_cutoff;
    float throttle_lever;
    int quadrant_state;
    double egt_c;
};

struct Engine {
    EngineTables* tables;  // the lookups keep their bracket between calls
    Starter starter;
    EngineCore core;
    ThrottleQuadrant quadrant;

    Engine(EngineTables& t, const Electrical& e, const AirData& a);

    // A start: speeds, throttle, switch, cutoff, lever and temperature as given; the
    // starter at rest and disengaged; no light-off temperature.
    void Start(const EngineStart& s);
    // The release: throttle 0.
    void Release() { core.throttle = 0.0; }
};

// Shared with the engine commands.
constexpr double kStarterReadySpeed = 87.0;  // percent; also the starter button's target
constexpr double kStarterFullSpeed = 100.0;  // percent, the start position's target
constexpr double kStarterTimerS = 45.0;      // longest run at full starter speed
constexpr float kIdleLever = 0.2f;           // throttle-lever position at the IDLE detent
// With the gear down and locked in flight the throttle commands cannot go below this
// (percent), so the lever never reaches IDLE and the cutoff cannot be selected.
constexpr double kApproachIdleThrottle = 37.7;

// One engine update per simulation step. fuel_kg is the internal fuel before this step's
// burn; gear_down_locked is true when all three legs are at 1 or beyond. Reads the bus
// voltage and weight on wheels from g and publishes the engine speed and flags there.
void UpdateEngine(Engine& engine, Global_Params& g, double dt, double fuel_kg,
                  bool gear_down_locked);

}  // namespace kestrum
