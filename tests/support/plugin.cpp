/*
 * Gives each test its own load of the plug-in: the constructor opens the library and binds its
 * exports and parameter block, and the destructor closes it and checks that it is gone. The
 * helpers feed host inputs and step the simulation through the bound pointers. A failure to load,
 * bind or unload aborts the whole process.
 */
#include "tests/support/plugin.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace kt {

Plugin::Plugin() {
    standin::Reset();
    handle_ = dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", KESTRUM_PLUGIN_PATH, dlerror());
        std::abort();
    }
    if (const char* missing = kestrum::BindHostExports(
            fm_, [this](const char* name) { return dlsym(handle_, name); })) {
        std::fprintf(stderr, "Kestrum.so does not export %s\n", missing);
        std::abort();
    }
    // Points into the library's own data, so references from g() end with this object.
    g_ = static_cast<kestrum::Global_Params*>(dlsym(handle_, "G_Params"));
    if (g_ == nullptr) std::abort();
}

Plugin::~Plugin() {
    // dlclose only drops a reference, so calling it does not prove an unload; the RTLD_NOLOAD
    // probe returns a handle only if the library is still resident.
    dlclose(handle_);
    // The next Plugin must build its records anew: the library has to be gone.
    if (dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        std::fprintf(stderr, "Kestrum.so did not unload\n");
        std::abort();
    }
}

void* Plugin::symbol(const char* name) const { return dlsym(handle_, name); }

void Plugin::SeaLevelAtmosphere() const {
    fm_.set_atmosphere(0.0, 288.15, 340.294, 1.225, 101325.0, 0.0, 0.0, 0.0);
}

void Plugin::BodyState(double vx, double vy, double vz, double aoa, double beta, double p,
                       double q, double r) const {
    // Host order: rate about x (roll), y (yaw), z (pitch).
    fm_.set_current_state_body_axis(0, 0, 0, vx, vy, vz, 0, 0, 0, 0, 0, 0, p, -r, q, 0, 0, 0,
                                    aoa, beta);
}

void Plugin::Struts(double compression, double right_feedback) const {
    Suspension s{};
    s.values[kestrum::kStrutCompressionSlot] = compression;
    fm_.suspension_feedback(kestrum::kNoseLeg, &s);
    fm_.suspension_feedback(kestrum::kLeftMainLeg, &s);
    // Set only after the first two calls, so the nose and left legs get 0 in this slot.
    s.values[kestrum::kLegFeedbackSlot] = right_feedback;
    fm_.suspension_feedback(kestrum::kRightMainLeg, &s);
}

void Plugin::Step(int n, double dt) const {
    for (int i = 0; i < n; ++i) {
        fm_.simulate(dt);
        DrainForces();
    }
}

int Plugin::DrainForces() const {
    int count = 0;
    double x, y, z, px, py, pz;
    while (fm_.add_local_force_component(x, y, z, px, py, pz)) ++count;
    return count;
}

}  // namespace kt
