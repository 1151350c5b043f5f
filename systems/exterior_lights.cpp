#include "systems/exterior_lights.h"

namespace kestrum {

ExteriorLights::ExteriorLights(const Electrical& e)
    : electrical(&e), host(BindHostServices()) {
    blinker_a.pattern = {0, 0, 0, 0, 0, 1};
    blinker_a.step_interval_s = 0.5;
    blinker_b.pattern = {0, 0, 0, 0, 0, 1};
    blinker_b.step_interval_s = 0.5;
    blinker_c.pattern = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    blinker_c.step_interval_s = 0.2;
}

}  // namespace kestrum
