// How a step test gives the gear and the controls their hydraulic pressures and DC voltage
// B: by holding, before every step, the inputs of the systems that produce them. This is
// the one place that changes when those inputs become outputs of yet another system.
//
// The engine-driven pump delivers clamp(engine speed / 55 x 3000, 0, 3000). Pressures 1 and
// 3 rise to it at 3000 per second; above it pressure 1 decays at 200 per second and
// pressure 3 holds unless the brakes are used. Below 42 % pressure 2 drains toward the
// air-driven turbine's contribution. The generator puts 28 V on DC voltage B while its
// switch is on and the engine turns at 45 % or more.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "host_link/host_interface.h"
#include "frame/aircraft.h"
#include "host_link/global_params.h"

namespace kt {

struct Supplies {
    double engine_pct = 0.0;
    bool generator = false;

    void ApplyTo(kestrum::Aircraft& a, kestrum::Global_Params& g) const {
        a.engine.core.speed = engine_pct;  // read by the electrical system
        g.engine_speed = engine_pct;       // read by the pump
        a.electrical.generator_switch = generator ? 1 : 0;
    }
};

// n steps through the export, holding the supplies before each.
inline void RunSteps(const Supplies& supplies, int n, double dt = 0.006) {
    for (int i = 0; i < n; ++i) {
        supplies.ApplyTo(kestrum::g_aircraft, G_Params);
        ed_fm_simulate(dt);
    }
}

// The engine speed at which the pump delivers `pressure` (0 .. 3000). The division by 55
// may round the first guess one unit in the last place off; a neighbouring speed then hits
// the pressure exactly where one does (not for every pressure: tests check what they get).
inline double EngineSpeedForPump(double pressure) {
    double pct = pressure / 3000.0 * 55.0;
    for (int i = 0; i < 8; ++i) {
        const double pump = pct / 55.0 * 3000.0;
        if (pump == pressure) break;
        pct = std::nextafter(pct, pump < pressure ? 100.0 : 0.0);
    }
    return pct;
}

// A fixture for step tests on held supplies: sea-level air whose speed of sound agrees
// with its pressure and density (the equivalent airspeed is then the body speed to the last
// few bits), level flight, steps through the export.
class SuppliedStep : public ::testing::Test {
protected:
    Supplies supplies;

    void SetUp() override { Flight(0.0); }
    void Run(int n, double dt = 0.006) { RunSteps(supplies, n, dt); }
    void Seconds(double s) { Run(static_cast<int>(s / 0.006 + 0.5)); }
    // Level flight at vx m/s with yaw rate r rad/s.
    static void Flight(double vx_mps, double r = 0.0) {
        ed_fm_set_atmosphere(0.0, 288.15, std::sqrt(1.4 * 101325.0 / 1.225), 1.225, 101325.0,
                             0.0, 0.0, 0.0);
        ed_fm_set_current_state_body_axis(0, 0, 0, vx_mps, 0, 0, 0, 0, 0, 0, 0, 0, 0, -r, 0, 0,
                                          0, 0, 0, 0);
    }
    // Every strut at the given compression.
    static void Struts(double compression) {
        kestrum::SuspensionRecord record{};
        record.values[kestrum::kStrutCompressionSlot] = compression;
        for (int leg : {kestrum::kNoseLeg, kestrum::kRightMainLeg, kestrum::kLeftMainLeg})
            ed_fm_suspension_feedback(leg, &record);
    }
};

}  // namespace kt
