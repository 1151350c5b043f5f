// The plug-in's exports and the host records they take, as the host declares them. Free of
// any test framework, so that programs that drive the plug-in outside the tests share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kt {

// The host's simulation event record.
struct SimEvent {
    std::uint32_t type;
    char message[512];
    float params[16];
};
// Four bytes of type and 512 of message put params at 516 with no padding, since a float needs
// only 4-byte alignment. A field resized or moved ahead of params stops the build here.
static_assert(offsetof(SimEvent, params) == 516, "host layout");

// The host's per-leg suspension record; the plug-in reads offsets 56 and 64.
struct Suspension {
    // Nine doubles, 72 bytes: offset 56 is values[7] and offset 64 is values[8].
    double values[9];
};

struct Exports {
    void (*simulate)(double);
    // Altitude, temperature in kelvin, speed of sound, density, pressure, then three wind
    // components; sea level is 0, 288.15, 340.294, 1.225, 101325.
    void (*set_atmosphere)(double, double, double, double, double, double, double, double);
    void (*set_current_mass_state)(double, double, double, double, double, double, double);
    void (*set_current_state)(double, double, double, double, double, double, double, double,
                              double, double, double, double, double, double, double, double,
                              double, double, double);
    // Twenty plain doubles, so a swapped pair still compiles. Velocity goes fourth to sixth, the
    // rates about x, y and z thirteenth to fifteenth, and angle of attack and sideslip last.
    void (*set_current_state_body_axis)(double, double, double, double, double, double, double,
                                        double, double, double, double, double, double, double,
                                        double, double, double, double, double, double);
    void (*set_surface)(double, double, unsigned, double, double, double);
    void (*suspension_feedback)(int, const void*);
    // A panel switch packs its panel number into the value as panel + (position + 2) / 8: panel 21
    // at position 1 is sent as 21.375.
    void (*set_command)(int, float);
    void (*add_local_force)(double&, double&, double&, double&, double&, double&);
    // Hands out one queued force per call through its references and returns false once none is
    // left, so callers loop until then.
    bool (*add_local_force_component)(double&, double&, double&, double&, double&, double&);
    void (*add_local_moment)(double&, double&, double&);
    double (*get_param)(unsigned);
    double (*get_shake_amplitude)();
    void (*set_draw_args_v2)(float*, int);
    void (*set_fc3_cockpit_draw_args_v2)(float*, int);
    bool (*change_mass)(double&, double&, double&, double&, double&, double&, double&);
    double (*get_internal_fuel)();
    void (*set_internal_fuel)(double);
    void (*refueling_add_fuel)(double);
    double (*get_external_fuel)();
    void (*set_external_fuel)(int, double, double, double, double);
    void (*unlimited_fuel)(bool);
    void (*on_damage)(int, double);
    bool (*need_to_be_repaired)();
    void (*repair)();
    void (*set_immortal)(bool);
    void (*cold_start)();
    void (*hot_start)();
    void (*hot_start_in_air)();
    void (*release)();
    void (*set_plugin_data_install_path)(const char*);
    bool (*push_simulation_event)(const SimEvent&);
    bool (*pop_simulation_event)(SimEvent&);
    void (*configure)(const char*);
    void (*set_property_numeric)(const char*, float);
    void (*set_property_string)(const char*, const char*);
    void (*set_easy_flight)(bool);
    void (*on_planned_failure)(const char*);
    bool (*enable_debug_info)();
    bool (*make_balance)(double&, double&, double&, double&, double&, double&, double&, double&,
                         double&, double&, double&, double&, double&, double&, double&);
};

}  // namespace kt
