#include "frame/frame_records.h"

namespace kestrum {

Cabin::Cabin(const AirData& a) : air(&a), host(BindHostServices()) {
    pitot_iced_handle = RequestHandle(host, "PITOT_ICED");
}

Ccip::Ccip() : host(BindHostServices()) { ccip_handle = RequestHandle(host, "CCIP_V"); }

VelocityVector::VelocityVector() : host(BindHostServices()) {
    vertical_handle = RequestHandle(host, "VelVecVert");
    horizontal_handle = RequestHandle(host, "VelVecHorz");
}

}  // namespace kestrum
