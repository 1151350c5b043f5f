// The lamp panel: condition flags to lamps, master warning and caution latches, the master
// flasher, head-up cues and the low-altitude and bingo advisories.
#pragma once

#include <cstdint>

#include "host_link/global_params.h"
#include "host_link/host_services.h"

namespace kestrum {

struct Electrical;

struct Flasher {
    std::uint8_t phase = 0;
    double timer_s = 0.0;
    double rate_hz = 0.0;  // the phase toggles every 0.5 / rate seconds
};

struct WarningLights {
    HostServices host;
    HostCalls calls{host};
    const Electrical* electrical;
    Flasher master{0, 0.0, 4.0};
    std::uint8_t previous_flags[kFlagCount] = {};
    float lamp_values[kFlagCount] = {};
    // Set while lamp_values show previous_flags (as they do at the start): a powered step
    // whose flags equal the previous ones then leaves the lamps as they are.
    std::uint8_t lamps_show_flags = 1;
    std::uint8_t new_alert_latch = 0;
    std::uint8_t warning_latch = 0;
    std::uint8_t caution_latch = 0;
    void* hud_w_on_handle = nullptr;      // "HUD_W_ON"
    void* hud_caution_handle = nullptr;   // "HUD_Caution"
    void* warning_on_handle = nullptr;    // "WarningOn"
    void* caution_on_handle = nullptr;    // "CautionOn"
    std::uint8_t low_altitude_active = 0;
    std::uint8_t bingo_active = 0;
    Flasher low_altitude{0, 0.0, 2.0};
    Flasher bingo{0, 0.0, 2.0};
    void* law_handle = nullptr;               // "LAW"
    void* bingo_handle = nullptr;             // "BINGO"
    void* current_fuel_handle = nullptr;      // "CURRENT_FUELT"
    void* rejected_handle = nullptr;          // "LAW_BINGO_Rejected"
    void* reject_option_handle = nullptr;     // "RejectOptionOn"
    void* law_advisory_handle = nullptr;      // "LAW_Advisory"
    void* law_flash_handle = nullptr;         // "LAW_Flash"
    void* bingo_advisory_handle = nullptr;    // "BINGO_Advisory"
    void* bingo_flash_handle = nullptr;       // "BINGO_Flash"

    explicit WarningLights(const Electrical& e);

    // The master reset command and the release clear the three latches; nothing else does.
    void ClearLatches() { new_alert_latch = warning_latch = caution_latch = 0; }
};

// Once per step, after the exterior lights and before the gear: the advisories, then the
// flags to lamps (while the bus is powered), the master flasher and the head-up cues.
void UpdateWarningLights(WarningLights& w, const Global_Params& g, double dt);

}  // namespace kestrum
