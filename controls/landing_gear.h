// Landing gear legs, nose-wheel steering, launch bar and wheel brakes.
#pragma once

#include "host_link/host_services.h"
#include "numeric/rate_limiter.h"

namespace kestrum {

struct GearLeg {
    double strut_compression = 0.0;  // from the host's suspension feedback
    double position = 0.0;           // 0 up .. 1 down
    double brake_command = 0.0;      // mains only, 0 .. 1
    double effective_brake = 0.0;    // mains only, 0 .. 1
};

struct LandingGear {
    HostServices host;
    HostCalls calls{host};
    bool launch_bar_switch = false;
    double common_position = 0.0;       // shared position of the legs in normal operation
    double normal_transit_s = 10.0;
    double emergency_transit_s = 15.0;
    double gear_handle = 0.0;           // 0 up, 1 down
    bool steering_high_gain = false;
    bool steering_launch_bar = false;
    double steering_command = 0.0;      // -1 .. 1 from the pedals
    double steering_angle_command = 0.0;
    double steering_angle = 0.0;        // normalised nose-wheel angle
    float flag45_switch = 0.0f;
    double emergency_handle = 0.0;
    bool parking_brake = false;
    struct LaunchBarTravel { static constexpr double rate = 1.0, lower = 0.0, upper = 1.0; };
    FixedRateLimiter<LaunchBarTravel> launch_bar;
    double launch_bar_position = 0.0;   // copy after each update
    GearLeg nose, left, right;
    void* adjusted_altitude_handle = nullptr;  // "ADJUSTED_ALTITUDE"
    void* current_ias_handle = nullptr;        // "CURRENT_IAS"
    void* wheels_warn_handle = nullptr;        // "WheelsWarnOn"

    LandingGear();

    // A start with every leg at leg_position (0 up, 1 down): handles, switches, steering,
    // brakes and the launch bar back to rest.
    void Start(double leg_position);

    bool AnyStrutCompressed() const {
        return nose.strut_compression > 0.0 || left.strut_compression > 0.0 ||
               right.strut_compression > 0.0;
    }
    // All three legs at 1 or beyond; a NaN position does not hold the flag back.
    bool DownAndLocked() const {
        return !(nose.position < 1.0) && !(left.position < 1.0) && !(right.position < 1.0);
    }
};

struct Global_Params;

// One gear update: leg motion, steering, brakes, launch bar, wheels warning and the gear
// flags. Only with utility hydraulics do the legs move normally, the nose wheel turn and
// the launch bar lower. Reads hydraulic pressure 3, the yaw input and the engine speed from
// `g`; writes the leg positions, weight on wheels and the gear flags there. Answers
// AnyStrutCompressed() as it was for this update (only the suspension feedback changes it).
bool UpdateLandingGear(LandingGear& gear, Global_Params& g, double dt,
                       bool utility_hydraulics);

}  // namespace kestrum
