// The head-up cues computed from the step's values: the angle-of-attack indexer, the CCIP
// depression angle and the velocity-vector angles, each published to its cockpit parameter.
#pragma once

#include "host_link/host_services.h"
#include "numeric/last_call.h"

namespace kestrum {

struct Global_Params;

struct Ccip {
    double gravity_mps2 = 9.80665;
    HostServices host;
    HostCalls calls{host};
    void* ccip_handle = nullptr;  // "CCIP_V"
    mutable LastCall<1, SinCos> heading_turn;  // of 2 pi less the heading
    mutable LastCall<1> depression;            // atan of the fall's lead over the height
    Ccip();
};

struct VelocityVector {
    HostServices host;
    HostCalls calls{host};
    void* vertical_handle = nullptr;    // "VelVecVert"
    void* horizontal_handle = nullptr;  // "VelVecHorz"
    mutable LastCall<1> speed;              // the root of the squared speed, as a power
    mutable LastCall<2> vertical_angle;
    mutable LastCall<1> horizontal_angle;
    VelocityVector();
};

// The indexer value from the angle of attack (G_Params), stored as AoA units and published
// to units_aoa_handle; at rest (body velocity x below 5 m/s and the right main leg's
// feedback below 5) the angle of attack is reset to 0 and the indexer reads 8.
void UpdateAoaIndexer(Global_Params& g, double right_main_feedback, const HostCalls& host,
                      void* units_aoa_handle);

// "CCIP_V": the depression angle (rad) of the impact point of a free fall from the height
// above ground, with the world velocity, heading and pitch of G_Params.
void UpdateCcip(const Ccip& ccip, const Global_Params& g);

// "VelVecVert" and "VelVecHorz" (rad) from the body velocity.
void UpdateVelocityVector(const VelocityVector& vv, const Global_Params& g);

}  // namespace kestrum
