// Test access to the plug-in exactly as the host has it: Kestrum.so loaded with dlopen after
// the stand-in host, and spoken to only through its exports and G_Params.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "host_link/host_interface.h"
#include "host_link/global_params.h"
#include "standin_host/standin.h"

namespace kt {

// The plug-in's exports as the host holds them, and the host records they take.
using Exports = kestrum::HostExports;
using SimEvent = kestrum::SimEvent;
using Suspension = kestrum::SuspensionRecord;

// Loads a fresh Kestrum.so (the stand-in host reset first, so the records are built
// against a clean host) and unloads it again. Every test starts from the state of a new
// process.
class Plugin {
public:
    Plugin();
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const Exports& fm() const { return fm_; }
    kestrum::Global_Params& g() const { return *g_; }
    void* symbol(const char* name) const;

    // A stationary aircraft in the standard sea-level atmosphere, still air.
    void SeaLevelAtmosphere() const;
    // Body-axis state: velocity (m/s), angle of attack and sideslip (rad), rates (rad/s).
    void BodyState(double vx, double vy, double vz, double aoa = 0.0, double beta = 0.0,
                   double p = 0.0, double q = 0.0, double r = 0.0) const;
    // Feeds every strut the given compression (and the right-main feedback value).
    void Struts(double compression, double right_feedback = 0.0) const;
    // Runs n steps of dt and drains the force lists after each, as the host does.
    void Step(int n = 1, double dt = 0.006) const;
    // Drains all queued forces; returns their count.
    int DrainForces() const;
    // A command with a panel-encoded value: panel + (position + 2) / 8.
    static float Panel(int panel, float position) {
        return static_cast<float>(panel) + (position + 2.0f) / 8.0f;
    }

private:
    void* handle_ = nullptr;
    Exports fm_{};
    kestrum::Global_Params* g_ = nullptr;
};

// A fixture with a fresh plug-in per test.
class PluginTest : public ::testing::Test {
protected:
    Plugin plugin;
    const Exports& fm() const { return plugin.fm(); }
    kestrum::Global_Params& g() const { return plugin.g(); }
};

}  // namespace kt
