// Cost of the aerodynamics: one lookup on each table shape the plug-in uses, and one whole
// aerodynamic update (both phases and the host draining the seven records).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "aero/aero_model.h"
#include "engine/engine_tables.h"
#include "controls/flight_controls.h"
#include "flight_state/air_data.h"

namespace {

using kestrum::LookupTable;

// Inputs spread over the axis (and a little beyond it), so the scan length varies as in
// flight rather than staying at one segment.
std::vector<double> Sweep(double lo, double hi, int n = 97) {
    std::vector<double> x(static_cast<std::size_t>(n));
    // Both ends are hit exactly: with n = 97, -20 to 90 gives steps of 110/96, about 1.15, and the
    // last element is 90. n must be at least 2, since n = 1 would divide zero by zero and yield
    // NaN.
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / (n - 1);
    return x;
}

// The inputs are computed before the timed loop, so an iteration costs one lookup plus the index
// step and wrap.
void LookupOneAxis(benchmark::State& st, LookupTable& t, double lo, double hi) {
    const std::vector<double> x = Sweep(lo, hi);
    std::size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(kestrum::Lookup1(t, x[i]));
        if (++i == x.size()) i = 0;
    }
}

kestrum::AirData& Air() {
    static kestrum::AirData air;
    return air;
}
kestrum::AeroModel& Aero() {
    // The model is built on the same object Air() returns, so that object is constructed first and
    // destroyed after the model. Both persist across benchmarks.
    static kestrum::AeroModel aero{Air()};
    return aero;
}
kestrum::EngineTables& Engine() {
    static kestrum::EngineTables engine;
    return engine;
}

void BM_Lookup_AngleOfAttack15(benchmark::State& st) {
    LookupOneAxis(st, Aero().tables.drag_alpha, -20.0, 90.0);
}
void BM_Lookup_AngleOfAttackSideslip15x5(benchmark::State& st) {
    const std::vector<double> a = Sweep(-20.0, 90.0);
    // The lengths 97 and 31 share no factor, so stepping both indices together visits all 3007
    // pairs before repeating.
    const std::vector<double> b = Sweep(-30.0, 30.0, 31);
    LookupTable& t = Aero().tables.side_beta;
    std::size_t i = 0, j = 0;
    for (auto _ : st) {
        const double in[2] = {a[i], b[j]};
        benchmark::DoNotOptimize(t.lookup(in));
        if (++i == a.size()) i = 0;
        if (++j == b.size()) j = 0;
    }
}
void BM_Lookup_TailAngle73(benchmark::State& st) {
    LookupOneAxis(st, Aero().tables.tail_lift, -180.0, 180.0);
}
void BM_Lookup_TailAngle73_LastSegment(benchmark::State& st) {
    LookupOneAxis(st, Aero().tables.tail_lift, 176.0, 179.0);  // the longest scan
}
void BM_Lookup_EngineSpeed13(benchmark::State& st) {
    LookupOneAxis(st, Engine().fuel_flow_lbh, 0.0, 103.0);
}
void BM_Lookup_EngineSpeed17(benchmark::State& st) {
    LookupOneAxis(st, Engine().thrust, 0.0, 103.0);
}
void BM_Lookup_EngineSpeed18(benchmark::State& st) {
    LookupOneAxis(st, Engine().egt, 0.0, 103.0);
}

// One step's aerodynamics at a varying flight condition, then the host reading the records.
void BM_AeroUpdate(benchmark::State& st) {
    kestrum::AeroModel& m = Aero();
    kestrum::AirData& air = Air();
    // Written through the shared Air() object, once before timing; only the angles and pitch rate
    // vary per iteration.
    air.dynamic_pressure_pa = 15000.0;
    air.tas_mps = 160.0;
    air.mach = 0.5;
    air.eas_kt = 300.0;
    kestrum::FlightState state{};
    kestrum::ControlSurfaces surfaces{};
    surfaces.speed_brake_norm = 0.3;
    surfaces.flap_norm = 0.5;
    surfaces.stabilator_deg = 2.0;
    const kestrum::GearLegPositions legs{1.0, 1.0, 1.0};
    // Steps of 1.25 degrees, running 5 degrees past each end of the range the lookup benchmarks
    // sweep.
    const std::vector<double> alpha = Sweep(-25.0, 95.0);
    const std::vector<double> beta = Sweep(-35.0, 35.0, 31);
    std::size_t i = 0, j = 0;
    for (auto _ : st) {
        // The same angle in degrees, in radians (times pi/180) and offset by 9 degrees: -25 gives
        // -25, about -0.436 and -16.
        const kestrum::AeroAngles angles{alpha[i], alpha[i] * 0.017453292519943295,
                                         alpha[i] + 9.0};
        state.beta_deg = beta[j];
        state.q = 0.01 * alpha[i];
        kestrum::UpdateAeroCoefficients(m, state, angles, false);
        // The queue is drained after each build, so records can't pile up across iterations and
        // the draining is timed too.
        kestrum::BuildAeroForces(m, surfaces, state, angles, legs, 0.006);
        while (!m.forces.empty()) m.forces.pop();
        benchmark::DoNotOptimize(m.moment);
        if (++i == alpha.size()) i = 0;
        if (++j == beta.size()) j = 0;
    }
}

BENCHMARK(BM_Lookup_AngleOfAttack15);
BENCHMARK(BM_Lookup_AngleOfAttackSideslip15x5);
BENCHMARK(BM_Lookup_TailAngle73);
BENCHMARK(BM_Lookup_TailAngle73_LastSegment);
BENCHMARK(BM_Lookup_EngineSpeed13);
BENCHMARK(BM_Lookup_EngineSpeed17);
BENCHMARK(BM_Lookup_EngineSpeed18);
// Registered last, so by default its writes to the shared air and model come after the lookup
// runs.
BENCHMARK(BM_AeroUpdate);

}  // namespace
