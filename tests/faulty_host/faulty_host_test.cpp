// The plug-in in a faulty host: one flight of a few thousand frames (the three starts,
// commands, a release and a second install path) against a host that lacks some of its
// services. Nothing may crash, every force list ends, every force and moment is finite, and
// what each missing service does is its fallback: a lookup that finds nothing reads as 0,
// false or "none", an action or a publication is skipped.
//
// The same source makes three programs: with the stand-in host, whose modules the test's
// environment may replace by ones without some exports (KESTRUM_MISSING_SERVICES lists the
// HostServices entries they lack); with CockpitBase only (FAULTY_HOST_NO_WORLD); and with no
// host module at all (FAULTY_HOST_NO_MODULES).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_link/global_params.h"
#include "host_link/host_interface.h"
#include "host_link/host_services.h"

#if !defined(FAULTY_HOST_NO_MODULES)
#include "standin_host/standin.h"
#endif

namespace {

#if defined(FAULTY_HOST_NO_MODULES)
constexpr bool kStandin = false;
#else
constexpr bool kStandin = true;
#endif

// The entries the host lacks in this run.
std::set<int> MissingServices() {
    std::set<int> missing;
#if defined(FAULTY_HOST_NO_MODULES)
    for (int i = 0; i < kestrum::kHostServiceCount; ++i) missing.insert(i);
#elif defined(FAULTY_HOST_NO_WORLD)
    missing = {35, 36};
#else
    const char* list = std::getenv("KESTRUM_MISSING_SERVICES");
    std::stringstream in(list ? list : "");
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) missing.insert(std::stoi(item));
#endif
    for (int i = 15; i <= 21; ++i) missing.insert(i);  // the TACAN entries have no name
    return missing;
}

// Kestrum.so loaded as the host loads it, bound by name.
class Plugin {
public:
    Plugin() {
#if !defined(FAULTY_HOST_NO_MODULES)
        standin::Reset();
#endif
        handle_ = dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) std::abort();
const char* missing = kestrum::BindHostExports(
            fm, [this](const char* name) { return dlsym(handle_, name); });
        if (missing != nullptr) std::abort();
        g = static_cast<kestrum::Global_Params*>(dlsym(handle_, "G_Params"));
    }
    ~Plugin() {
        dlclose(handle_);
        EXPECT_EQ(dlopen(KESTRUM_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the plug-in stays loaded";
    }
    kestrum::HostExports fm{};
    kestrum::Global_Params* g = nullptr;

private:
    void* handle_ = nullptr;
};

// What the flight saw through the exports.
struct Flight {
    int frames = 0;
    int max_forces = 0;      // the longest drain of one frame
    bool finite = true;      // every force, moment, mass change and parameter
    float pitch_arg = 0.0f;  // outside-model argument 1000: the pitch input of the last frame
    float sync_args[3] = {}; // cockpit arguments 8, 6 and 7: the master's 1005 to 1007
};

constexpr int kDrainLimit = 1 << 14;
constexpr float kPitchCommand = -0.4f;
constexpr float kYawCommand = 0.25f;
constexpr float kMasterYaw = -0.3125f;  // what the host holds in the master's argument 1002

// A panel-encoded command value.
float Panel(int panel, float position) {
    return static_cast<float>(panel) + (position + 2.0f) / 8.0f;
}

void Frames(Plugin& p, Flight& f, int n, bool airborne) {
    const kestrum::HostExports& fm = p.fm;
    for (int i = 0; i < n; ++i, ++f.frames) {
        const double altitude = airborne ? 3000.0 : 10.0;
        fm.set_atmosphere(altitude, 268.65, 328.6, 0.909, 70121.0, 2.0, 0.0, -1.0);
        const double speed = airborne ? 160.0 : 0.0;
        fm.set_current_state(0, 0, 0, speed, 0, 0, 0, altitude, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
        fm.set_current_state_body_axis(0, 0, 0, speed, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.01,
                                       0.5, 0.04, 0.0, airborne ? 0.04 : 0.0, 0.0);
        fm.set_surface(0.0, 0.0, 1, 0.0, 1.0, 0.0);
        fm.set_current_mass_state(8000.0, 0.0, 0.0, 0.0, 2.5e4, 1.2e5, 1.0e5);
        kestrum::SuspensionRecord s{};
        s.values[kestrum::kStrutCompressionSlot] = airborne ? 0.0 : 0.12;
        for (int leg = 0; leg < 3; ++leg) fm.suspension_feedback(leg, &s);
        fm.set_command(2001, kPitchCommand);
        fm.set_command(2003, kYawCommand);
        fm.set_command(2004, static_cast<float>(std::sin(0.01 * f.frames)));
        if (f.frames % 150 == 0) {
            fm.set_command(3072, 1.0f);  // arming, then an armed action
            fm.set_command(3073, 1.0f);
            fm.set_command(3016, Panel(5, airborne ? -1.0f : 1.0f));
            fm.set_command(3013, airborne ? 0.0f : 0.5f);
            fm.set_command(3012, Panel(3, 1.0f));
        }
        fm.simulate(0.006);
        int forces = 0;
        double x, y, z, px, py, pz;
        while (forces < kDrainLimit && fm.add_local_force_component(x, y, z, px, py, pz)) {
            ++forces;
            for (double v : {x, y, z, px, py, pz}) f.finite = f.finite && std::isfinite(v);
        }
        if (forces > f.max_forces) f.max_forces = forces;
        fm.add_local_moment(x, y, z);
        for (double v : {x, y, z}) f.finite = f.finite && std::isfinite(v);
        double m[7];
        fm.change_mass(m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
        for (double v : m) f.finite = f.finite && std::isfinite(v);
        for (unsigned index = 2000; index < 2130; ++index)
            f.finite = f.finite && std::isfinite(fm.get_param(index));
#if !defined(FAULTY_HOST_NO_MODULES)
        // The outside model's switch arguments as the host holds them when it reads the
        // cockpit's (the step writes its own there first).
        for (int arg = 1005; arg <= 1007; ++arg) standin::SetExternalArg(arg, 1.0f);
#endif
        std::vector<float> outside(1008), cockpit(314);
        fm.set_draw_args_v2(outside.data(), static_cast<int>(outside.size()));
        fm.set_fc3_cockpit_draw_args_v2(cockpit.data(), static_cast<int>(cockpit.size()));
        f.pitch_arg = outside[1000];
        f.sync_args[0] = cockpit[8];
        f.sync_args[1] = cockpit[6];
        f.sync_args[2] = cockpit[7];
    }
}

// The host's side of the flight: the electric system named for the ILS link, the dials at
// 108.55 MHz, a receiver with deviations and all three markers, the scene's light and the
// master's synchronisation arguments.
void PrepareHost() {
#if !defined(FAULTY_HOST_NO_MODULES)
    char text[32];
    std::snprintf(text, sizeof text, "%p", standin::ElectricSystemLink());
    standin::SetText("ElecSys_PTR", text);
    standin::SetNumber("VOR_DIAL_WHOLE_Nxx", 0.1);
    standin::SetNumber("VOR_DIAL_WHOLE_xNx", 0.0);
    standin::SetNumber("VOR_DIAL_WHOLE_xxN", 0.8);
    standin::SetNumber("VOR_DIAL_DEC_Nx", 0.5);
    standin::SetNumber("VOR_DIAL_DEC_xN", 0.5);
    standin::IlsState& ils = standin::Ils();
    ils.glideslope = -0.25;
    ils.localizer = 0.5;
    ils.inner = ils.middle = ils.outer = true;
    standin::SetSceneLuminance(0.625f);
    standin::SetExternalArg(1002, kMasterYaw);
    standin::SetLogging(false);
#endif
}

Flight Fly(Plugin& p) {
    Flight f;
    PrepareHost();
    p.fm.set_plugin_data_install_path("C:\\first");
    p.fm.cold_start();
    Frames(p, f, 900, false);
    p.fm.hot_start();
    Frames(p, f, 500, false);
    p.fm.hot_start_in_air();
    Frames(p, f, 700, true);
    p.fm.release();
    Frames(p, f, 100, true);  // no device-link object until the next install path
    p.fm.set_plugin_data_install_path("D:\\second");
    p.fm.cold_start();
    Frames(p, f, 600, false);
    return f;
}

bool Has(const std::set<int>& s, int i) { return s.count(i) != 0; }

TEST(FaultyHost, TheRunsModulesLackExactlyTheNamedServices) {
    const std::set<int> missing = MissingServices();
    void* cockpit = dlopen("CockpitBase.so", RTLD_NOW | RTLD_NOLOAD);
    void* world = dlopen("WorldGeneral.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(cockpit != nullptr, kStandin);
#if defined(FAULTY_HOST_NO_WORLD) || defined(FAULTY_HOST_NO_MODULES)
    EXPECT_EQ(world, nullptr);
#endif
    for (int i = 0; i < kestrum::kHostServiceCount; ++i) {
        const kestrum::HostServiceName& row = kestrum::kHostServiceNames[i];
        void* module = std::strcmp(row.module, "WorldGeneral") == 0 ? world : cockpit;
        const bool found = row.name && module && dlsym(module, row.name) != nullptr;
        EXPECT_EQ(found, !Has(missing, i)) << "entry " << i << " " << (row.name ? row.name : "");
    }
}

TEST(FaultyHost, AFlightGetsThroughAndEachMissingServiceFallsBack) {
    const std::set<int> missing = MissingServices();
    auto lacks = [&](int i) { return Has(missing, i); };
    Plugin plugin;
    const Flight f = Fly(plugin);
    EXPECT_EQ(f.frames, 2800);
    EXPECT_LT(f.max_forces, kDrainLimit) << "a force list that never ends";
    EXPECT_GT(f.max_forces, 0);
    EXPECT_TRUE(f.finite);

    // Not the master without is_fm_master: the inputs are then the master's, from the
    // outside-model arguments (the yaw from 1002), which read as 0 without
    // get_external_draw_argument, and only a master hands its own on (the pitch in 1000).
    const bool master = !lacks(11);
    EXPECT_EQ(f.pitch_arg, master ? kPitchCommand : 0.0f);
    // (The pedal command arrives with the host's sign, the yaw input has the other.)
    EXPECT_EQ(plugin.g->yaw_input, master ? -kYawCommand : (lacks(10) ? 0.0 : kMasterYaw));
    // A non-master copies the master's switches into its cockpit arguments.
    for (float arg : f.sync_args) EXPECT_EQ(arg, (master || lacks(10)) ? 0.0f : 1.0f);
    EXPECT_TRUE(std::isfinite(plugin.g->engine_speed));

#if !defined(FAULTY_HOST_NO_MODULES)
    const bool handles = !lacks(0);
    const bool publishes = handles && !lacks(2);
    EXPECT_EQ(standin::TotalHandleRequests() > 0, handles);
    EXPECT_EQ(standin::NumberWrites("TOTAL_AIR_TEMP") > 0, publishes);
    EXPECT_EQ(standin::NumberWrites("SunValue") > 0, publishes && !lacks(34));
    if (publishes) {
        EXPECT_EQ(standin::Number("TEST_FmMaster"), master ? 1.0 : 0.0);
        EXPECT_EQ(standin::Number("TEST_netMaster"), lacks(13) ? 0.0 : 1.0);
    }
    EXPECT_EQ(standin::FmMasterQueries() > 0, master);

    int cockpit_writes = 0, outside_writes = 0;
    for (int i = 0; i < standin::kArgCount; ++i) {
        cockpit_writes += standin::CockpitArgWrites(i);
        outside_writes += standin::ExternalArgWrites(i);
    }
    EXPECT_EQ(cockpit_writes > 0, !lacks(7));
    EXPECT_EQ(outside_writes > 0, !lacks(9));
    EXPECT_EQ(standin::ActionCount() > 0, !lacks(6));

    // The ILS link: the text needs a handle and the string read; the electric system both
    // buses; the receiver the contexts; the link the receiver connected, switched on and
    // reporting power. Until then it is tried again every step.
    const standin::IlsState& ils = standin::Ils();
    const bool text = handles && !lacks(4);
    const bool buses = text && !lacks(32) && !lacks(33);
    const bool receiver = buses && !lacks(37);
    const bool linked = receiver && !lacks(22) && !lacks(23) && !lacks(24);
    EXPECT_EQ(standin::TextReads("ElecSys_PTR") > 0, text);
    EXPECT_EQ(standin::DcBusRequests() > 0, text && !lacks(32));
    if (receiver) {
        EXPECT_EQ(ils.connect_calls > 2, !linked && !lacks(23)) << "retried";
    }
    if (linked) {
        EXPECT_EQ(ils.connect_calls, 2) << "once for each device-link object";
        EXPECT_EQ(ils.mhz_calls > 0, !lacks(25));
        EXPECT_EQ(ils.khz_calls > 0, !lacks(26));
        // Dials that read as 0 without parameter_value_to_number.
        if (!lacks(25)) {
            EXPECT_EQ(ils.mhz, lacks(3) ? 0 : 108);
        }
        if (!lacks(26)) {
            EXPECT_EQ(ils.khz, lacks(3) ? 0 : 550);
        }
        EXPECT_EQ(standin::NumberWrites("ILS_GS") > 0, publishes && !lacks(28));
        EXPECT_EQ(standin::NumberWrites("ILS_LOC") > 0, publishes && !lacks(27));
    } else {
        EXPECT_EQ(ils.mhz_calls + ils.khz_calls, 0);
        EXPECT_EQ(standin::NumberWrites("ILS_GS"), 0);
    }
    EXPECT_EQ(ils.foreign_object_calls, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(plugin.g->flags[31 + k], (linked && !lacks(29 + k)) ? 1 : 0) << "marker " << k;
#endif
}

}  // namespace
