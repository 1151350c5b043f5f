// The aircraft's state as the host hands it in before each step, beside the air data: the
// angles and rates the intake writes and the aerodynamics and the controls read, and the
// inertias the mass-change export compares.
#pragma once

namespace kestrum {

// Written by the state intake before each step; read by the aerodynamics.
struct FlightState {
    double aoa_deg = 0.0;
    double beta_deg = 0.0;  // sideslip
    double p = 0.0;         // roll rate, rad/s (host x)
    double q = 0.0;         // pitch rate, rad/s (host z)
    double r = 0.0;         // yaw rate, rad/s (host y, negated)
};

// Moments of inertia last given by the host, read by the mass-change export.
struct MassState {
    double ix = 0.0, iy = 0.0, iz = 0.0;
};

}  // namespace kestrum
