#include "controls/landing_gear.h"

namespace kestrum {

LandingGear::LandingGear() : host(BindHostServices()) {
    adjusted_altitude_handle = RequestHandle(host, "ADJUSTED_ALTITUDE");
    current_ias_handle = RequestHandle(host, "CURRENT_IAS");
    wheels_warn_handle = RequestHandle(host, "WheelsWarnOn");
}

}  // namespace kestrum
