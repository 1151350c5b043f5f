#include "systems/exterior_lights.h"

#include "numeric/clamp.h"
#include "systems/electrical.h"

namespace kestrum {

namespace {

constexpr float kRotationRatePerS = 1.5f;  // turns of the rotating light per second

// Cockpit-lighting arguments, in the order they are sent.
constexpr int kCockpitLightingArgs[3] = {410, 409, 408};
constexpr double kFloodLightingMax = 0.5;  // argument 408 at full setting

// Settings, by the panel-22 command that writes them.
constexpr int kMasterSetting = 0;         // 3037
constexpr int kArg189Setting = 1;         // 3032
constexpr int kArg190Setting = 2;         // 3030
constexpr int kArg193Setting = 3;         // 3029
constexpr int kArg195Setting = 4;         // 3031
constexpr int kArg191Setting = 5;         // 3028; also the rotating light at exactly +-1
constexpr int kFlashSetting = 6;          // 3033

float Advance(Blinker& b, double dt) {
    b.step_timer_s += dt;
    if (!(b.step_interval_s > b.step_timer_s)) {
        ++b.step;
        if (b.step >= static_cast<int>(b.pattern.size())) b.step = 0;
        b.step_timer_s = 0.0;
    }
    return b.pattern[static_cast<std::size_t>(b.step)];
}

// A light on the given bus under the master switch: steady, or flashing with its blinker.
float MasterLight(ExteriorLights& lights, bool bus, float brightness, Blinker& blinker,
                  double dt) {
    const float* setting = lights.settings;
    if (!bus || setting[kMasterSetting] == 0.0f) return 0.0f;
    if (setting[kFlashSetting] == 0.0f) return brightness;
    return brightness * Advance(blinker, dt);
}

}  // namespace

ExteriorLights::ExteriorLights(const Electrical& e)
    : electrical(&e), host(BindHostServices()) {
    blinker_a.pattern = {0, 0, 0, 0, 0, 1};
    blinker_a.step_interval_s = 0.5;
    blinker_b.pattern = {0, 0, 0, 0, 0, 1};
    blinker_b.step_interval_s = 0.5;
    blinker_c.pattern = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    blinker_c.step_interval_s = 0.2;
}

void UpdateExteriorLights(ExteriorLights& lights, double dt, double nose_leg_position) {
    const Electrical& e = *lights.electrical;
    const HostCalls& host = lights.calls;
    const float* setting = lights.settings;

    // The lights on the generator: 189 while the nose leg is not up, 191 flashing, and the
    // rotating light (192 on, 194 its phase).
    if (e.generator_online) {
        // A leg position that is not a number counts as not up.
        SetExternalArg(host, 189, nose_leg_position != 0.0 ? setting[kArg189Setting] : 0.0f);
        const float rotating = setting[kArg191Setting];
        SetExternalArg(host, 191, rotating * Advance(lights.blinker_c, dt));
        if (rotating == -1.0f || rotating == 1.0f) {
            SetExternalArg(host, 192, 1.0f);
            lights.rotation_phase += static_cast<float>(dt) * kRotationRatePerS;
            if (lights.rotation_phase > 1.0f) lights.rotation_phase = 0.0f;
            SetExternalArg(host, 194, lights.rotation_phase);
        } else {
            SetExternalArg(host, 192, 0.0f);
        }
    } else {
        SetExternalArg(host, 189, 0.0f);
        SetExternalArg(host, 191, 0.0f);
        SetExternalArg(host, 192, 0.0f);
    }

    SetExternalArg(host, 193, MasterLight(lights, e.bus_powered != 0, setting[kArg193Setting],
                                          lights.blinker_b, dt));
    SetExternalArg(host, 190, MasterLight(lights, e.essential_bus != 0, setting[kArg190Setting],
                                          lights.blinker_a, dt));
    SetExternalArg(host, 195,
                   (e.generator_bus && setting[kMasterSetting] != 0.0f) ? setting[kArg195Setting]
                                                                        : 0.0f);
}

void UpdateCockpitLighting(ExteriorLights& lights) {
    float* sent = lights.cockpit_lighting_sent;
    if (lights.electrical->generator_online) {
        const float* setting = lights.cockpit_lighting;
        sent[0] = setting[0];
        sent[1] = static_cast<float>(static_cast<double>(setting[1]) * 2.0 - 1.0);
        sent[2] = static_cast<float>(
            Clamp(static_cast<double>(setting[2]) * 0.5, 0.0, kFloodLightingMax));
    } else {
        sent[0] = 0.0f;
        sent[1] = -1.0f;
        sent[2] = 0.0f;
    }
    for (int i = 0; i < 3; ++i) SetCockpitArg(lights.calls, kCockpitLightingArgs[i], sent[i]);
}

void ExteriorLights::Start() {
    for (int setting : {kArg193Setting, kArg190Setting, kArg195Setting, kArg189Setting,
                        kFlashSetting})
        settings[setting] = 0.0f;
}

}  // namespace kestrum
