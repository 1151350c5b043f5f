#include "avionics/warning_lights.h"

namespace kestrum {

WarningLights::WarningLights(const Electrical& e) : host(BindHostServices()), electrical(&e) {
    hud_w_on_handle = RequestHandle(host, "HUD_W_ON");
    hud_caution_handle = RequestHandle(host, "HUD_Caution");
    warning_on_handle = RequestHandle(host, "WarningOn");
    caution_on_handle = RequestHandle(host, "CautionOn");
    law_handle = RequestHandle(host, "LAW");
    bingo_handle = RequestHandle(host, "BINGO");
    current_fuel_handle = RequestHandle(host, "CURRENT_FUELT");
    rejected_handle = RequestHandle(host, "LAW_BINGO_Rejected");
    reject_option_handle = RequestHandle(host, "RejectOptionOn");
    law_advisory_handle = RequestHandle(host, "LAW_Advisory");
    law_flash_handle = RequestHandle(host, "LAW_Flash");
    bingo_advisory_handle = RequestHandle(host, "BINGO_Advisory");
    bingo_flash_handle = RequestHandle(host, "BINGO_Flash");
}

}  // namespace kestrum
