// The seven outside-model lights with their flash patterns and the rotating light; the
// record also keeps the cockpit-lighting settings that the step sends.
#pragma once

#include <vector>

#include "host_link/host_services.h"

namespace kestrum {

struct Electrical;

// Steps through its pattern, one entry per interval; it advances only while its light
// flashes, so a light switched to flashing starts from where it last stopped.
struct Blinker {
    int step = 0;
    double step_timer_s = 0.0;
    std::vector<float> pattern;  // brightness factor per entry
    double step_interval_s = 0.0;
};

struct ExteriorLights {
    const Electrical* electrical;
    Blinker blinker_a;
    Blinker blinker_b;
    Blinker blinker_c;
    float settings[7] = {};          // written by the panel-22 commands
    float rotation_phase = 0.0f;     // 0 .. 1
    float cockpit_lighting[3] = {};  // settings 1..3 of the cockpit lighting
    float cockpit_lighting_sent[3] = {};  // last values sent to arguments 410, 409, 408
    HostServices host;
    HostCalls calls{host};

    explicit ExteriorLights(const Electrical& e);

    // A start: the settings of commands 3029 .. 3033 off; setting 5 (3028) and the master
    // setting 0 (3037) keep their values.
    void Start();
};

// One update of the seven outside-model light arguments 189 .. 195 from the settings and
// the electrical flags; nose_leg_position is 0 up .. 1 down.
void UpdateExteriorLights(ExteriorLights& lights, double dt, double nose_leg_position);

// The three cockpit-lighting arguments 410, 409, 408 from their settings while the
// generator is on line (dark otherwise), kept and sent in that order.
void UpdateCockpitLighting(ExteriorLights& lights);

}  // namespace kestrum
