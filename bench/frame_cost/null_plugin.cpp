// A plug-in whose exports do nothing: what the frame-cost driver costs by itself. Its
// instructions per frame are subtracted from the real plug-in's, which leaves the plug-in's
// own cost.
#include "plugin/global_params.h"

#define NULL_EXPORT extern "C" __attribute__((visibility("default")))

kestrum::Global_Params G_Params = {};  // declared exported by the header

NULL_EXPORT void ed_fm_set_plugin_data_install_path(const char*) {}
NULL_EXPORT void ed_fm_hot_start_in_air() {}
NULL_EXPORT void ed_fm_set_internal_fuel(double) {}
NULL_EXPORT void ed_fm_set_atmosphere(double, double, double, double, double, double, double,
                                      double) {}
NULL_EXPORT void ed_fm_set_current_state(double, double, double, double, double, double,
                                         double, double, double, double, double, double,
                                         double, double, double, double, double, double,
                                         double) {}
NULL_EXPORT void ed_fm_set_current_state_body_axis(double, double, double, double, double,
                                                   double, double, double, double, double,
                                                   double, double, double, double, double,
                                                   double, double, double, double, double) {}
NULL_EXPORT void ed_fm_set_surface(double, double, unsigned, double, double, double) {}
NULL_EXPORT void ed_fm_set_current_mass_state(double, double, double, double, double, double,
                                              double) {}
NULL_EXPORT void ed_fm_suspension_feedback(int, const void*) {}
NULL_EXPORT void ed_fm_set_command(int, float) {}
NULL_EXPORT void ed_fm_simulate(double) {}
NULL_EXPORT bool ed_fm_add_local_force_component(double&, double&, double&, double&, double&,
                                                 double&) {
    return false;
}
NULL_EXPORT void ed_fm_add_local_moment(double&, double&, double&) {}
NULL_EXPORT bool ed_fm_change_mass(double&, double&, double&, double&, double&, double&,
                                   double&) {
    return false;
}
NULL_EXPORT double ed_fm_get_internal_fuel() { return 0.0; }
NULL_EXPORT void ed_fm_set_draw_args_v2(float*, int) {}
NULL_EXPORT void ed_fm_set_fc3_cockpit_draw_args_v2(float*, int) {}
NULL_EXPORT double ed_fm_get_param(unsigned) { return 0.0; }
NULL_EXPORT double ed_fm_get_shake_amplitude() { return 0.0; }
NULL_EXPORT void ed_fm_release() {}
