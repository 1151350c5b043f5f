// The aerodynamic model: from the air data, the angles of attack and sideslip, the body
// rates and the surface and gear positions, the force records and the moment the host
// integrates, and the cockpit shake amplitude.
#pragma once

#include <array>
#include <cstddef>

#include "aero/data/aero_axes.h"
#include "numeric/lookup_table.h"
#include "numeric/bounded_list.h"
#include "numeric/last_call.h"

namespace kestrum {

struct AirData;
struct ControlSurfaces;
struct FlightState;

// Body axes: x forward, y up, z to the right.
struct BodyVector {
    double x, y, z;
};

// A force (N) and its point of application (m from the reference point), body axes.
struct ForceRecord {
    double force_x, force_y, force_z;
    double point_x, point_y, point_z;
};

// Every force build-up appends nose gear, left main, right main, left speed brake, right
// speed brake, tail and main force.
constexpr std::size_t kAeroRecordsPerStep = 7;
// The host drains the list every frame, so it holds at most one step's records. A host that
// stops reading keeps the newest 16 steps: the bound is a whole number of steps, so the
// oldest records dropped are always a complete step's.
constexpr std::size_t kAeroForceStepsKept = 16;
constexpr std::size_t kAeroForceListCapacity = kAeroRecordsPerStep * kAeroForceStepsKept;

// The angle of attack as the step hands it over.
struct AeroAngles {
    double aoa_deg;    // degrees, after the step's low-speed reset to 0
    double aoa_rad;    // radians, always the host's
    double aoa_units;  // the indexer value u, published as "UNITS_AOA"
};

// Gear-leg positions, 0 retracted .. 1 extended.
struct GearLegPositions {
    double nose, left, right;
};

struct AeroTables {
    LookupTable drag_alpha, lift_alpha, pitch_alpha;
    LookupTable side_beta, yaw_beta, roll_beta;  // angle of attack, sideslip
    LookupTable axial_q, down_q, pitch_q;
    LookupTable side_r, yaw_r, roll_r;
    LookupTable side_p, yaw_p, roll_p;
    LookupTable side_aileron, yaw_aileron, roll_aileron;
    LookupTable side_rudder, yaw_rudder, roll_rudder;
    LookupTable tail_lift, tail_drag;  // tail angle

    AeroTables();  // builds every table
    ~AeroTables();
    AeroTables(const AeroTables&) = delete;
    AeroTables& operator=(const AeroTables&) = delete;
};

// The tables of the angle-of-attack group, in the group's order: where each one's result
// sits in AeroTableResults::alpha.
enum AlphaResult : std::size_t {
    kAtDragAlpha, kAtLiftAlpha, kAtPitchAlpha,
    kAtAxialQ, kAtDownQ, kAtPitchQ,
    kAtSideR, kAtYawR, kAtRollR,
    kAtSideP, kAtYawP, kAtRollP,
    kAtSideAileron, kAtYawAileron, kAtRollAileron,
    kAtSideRudder, kAtYawRudder, kAtRollRudder,
    kAlphaResultCount
};

// What the coefficient update read from each table but the tail tables: the angle-of-attack
// group's results side by side (AlphaResult order), then the sideslip tables'.
struct AeroTableResults {
    std::array<double, kAlphaResultCount> alpha{};
    double side_beta = 0.0, yaw_beta = 0.0, roll_beta = 0.0;

    double drag_alpha() const { return alpha[kAtDragAlpha]; }
    double lift_alpha() const { return alpha[kAtLiftAlpha]; }
    double pitch_alpha() const { return alpha[kAtPitchAlpha]; }
    double axial_q() const { return alpha[kAtAxialQ]; }
    double down_q() const { return alpha[kAtDownQ]; }
    double pitch_q() const { return alpha[kAtPitchQ]; }
    double side_r() const { return alpha[kAtSideR]; }
    double yaw_r() const { return alpha[kAtYawR]; }
    double roll_r() const { return alpha[kAtRollR]; }
    double side_p() const { return alpha[kAtSideP]; }
    double yaw_p() const { return alpha[kAtYawP]; }
    double roll_p() const { return alpha[kAtRollP]; }
    double side_aileron() const { return alpha[kAtSideAileron]; }
    double yaw_aileron() const { return alpha[kAtYawAileron]; }
    double roll_aileron() const { return alpha[kAtRollAileron]; }
    double side_rudder() const { return alpha[kAtSideRudder]; }
    double yaw_rudder() const { return alpha[kAtYawRudder]; }
    double roll_rudder() const { return alpha[kAtRollRudder]; }
};

struct AeroModel {
    const AirData* air;
    double CA = 0.0;  // axial increment, added to the forward force coefficient
    double CB = 0.0;  // downward increment, subtracted from the upward force coefficient
    double Cm = 0.0;  // pitching moment
    double CY = 0.0;  // side force, positive to the right
    double Cn = 0.0;  // yawing moment
    double Cl = 0.0;  // rolling moment
    AeroTableResults results;
    AeroTables tables;
    // The angle-of-attack group's values as rows, one per breakpoint (built from tables).
    GroupRows<kAlphaResultCount, static_cast<std::size_t>(aero_data::kAlphaCount)> alpha_rows;
    // Whether the tables are tables of the axes their groups search and the rows copies of
    // the group's tables (settled when built).
    bool alpha_group_fits, alpha_beta_group_fits, tail_group_fits;
    double stall_pitch_increment = 0.0;
    double speed_brake_pitch_increment = 0.0;
    double shake_amplitude = 0.0;
    double filtered_indication = 0.0;  // u lagged with a 0.25 s time constant; never reset
    LastCall<1, SinCos> tail_rotation;  // of the true angle of attack
    // The inputs of the lookups whose results are held: results (the angle of attack and
    // the sideslip, clamped) and the tail tables' (the tail angle).
    LastInputs<2> results_inputs;
    LastInputs<1> tail_inputs;
    double tail_lift = 0.0, tail_drag = 0.0;  // the tail tables' last results
    BoundedList<ForceRecord> forces{kAeroForceListCapacity};  // drained from the end
    BodyVector moment{0.0, 0.0, 0.0};  // N m about the reference point

    explicit AeroModel(const AirData& a);
    ~AeroModel();
    AeroModel(const AeroModel&) = delete;
    AeroModel& operator=(const AeroModel&) = delete;
};

// Phase 1: shake amplitude from the indication, then the 21 table lookups at the clamped
// angle of attack and sideslip.
void UpdateAeroCoefficients(AeroModel& m, const FlightState& state, const AeroAngles& angles,
                            bool on_ground);

// Phase 2: appends the step's seven force records and replaces the moment.
void BuildAeroForces(AeroModel& m, const ControlSurfaces& surfaces, const FlightState& state,
                     const AeroAngles& angles, const GearLegPositions& legs, double dt);

}  // namespace kestrum
