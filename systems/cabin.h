// Cabin pressurisation and engine bleed: the cabin altitude and differential pressure the
// cockpit shows, the pitot icing indication, and the bleed pressure that the environment
// panel switches.
#pragma once

#include <cstdint>

#include "host_link/host_services.h"
#include "numeric/last_call.h"

namespace kestrum {

struct AirData;
struct Global_Params;

struct Cabin {
    const AirData* air;
    double cabin_altitude_m = 0.0;
    double differential_pressure_pa = 0.0;
    LastCall<1> pressure_ratio;  // the exponential of the cabin altitude's scale
    std::uint8_t icing = 0;
    double pitot_heat = 0.0;  // vetoes "PITOT_ICED" when non-zero; nothing sets it
    HostServices host;
    HostCalls calls{host};
    void* pitot_iced_handle = nullptr;  // "PITOT_ICED"

    explicit Cabin(const AirData& a);
};

struct Bleed {
    std::uint8_t bleed_switch = 0;
    float setting = 1.0f;
    double pressure_pa = 0.0;
    double reference_pa = 101325.0;

    // A start: the switch, the setting and the pressure the start gives.
    void Start(bool on, float start_setting, double start_pressure_pa);
};

// The cabin altitude and differential pressure, from the altitude of the air data and the
// canopy position of the previous step (an open canopy, or an engine below 40 %, leaves the
// cabin at ambient); publishes "PITOT_ICED" and sets flag 3 above the cabin warning altitude.
void UpdateCabinPressure(Cabin& cabin, Global_Params& g, double canopy_position);

// The bleed pressure, rising with engine speed from 30 % to 65 %; flag 8 while it is low.
void UpdateBleedPressure(Bleed& bleed, Global_Params& g);

}  // namespace kestrum
