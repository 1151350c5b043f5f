#include "engine/engine.h"

namespace kestrum {

Starter::Starter(const Electrical& e, const AirData& a)
    : host(BindHostServices()), electrical(&e), air(&a) {
    gts_rpm_handle = RequestHandle(host, "GTS_RPM");
}

EngineCore::EngineCore(const AirData& a) : host(BindHostServices()), air(&a) {
    egt_handle = RequestHandle(host, "ENGINE_EGT");
    epr_handle = RequestHandle(host, "EPR");
    hpc_press_handle = RequestHandle(host, "HPC_Press");
}

ThrottleQuadrant::ThrottleQuadrant() : host(BindHostServices()) {
    throttle_handle = RequestHandle(host, "ControlInd_THROTTLE");
    n1_handle = RequestHandle(host, "N1_RPM");
}

Engine::Engine(const EngineTables& t, const Electrical& e, const AirData& a)
    : tables(&t), starter(e, a), core(a) {}

}  // namespace kestrum
