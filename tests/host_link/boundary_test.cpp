// The plug-in boundary: the exported record's layout, the exports and the registry.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "tests/support/plugin.h"

namespace {

using kt::PluginTest;

TEST(GlobalParamsLayout, MatchesTheHostVisibleRecord) {
    using kestrum::Global_Params;
    // The flags end at 232 + 54 = 286, and the alignment of the doubles rounds the size up to 288.
    EXPECT_EQ(sizeof(Global_Params), 288u);
    // Doubles 0 .. 18, the weight-on-wheels byte, doubles 20 .. 28, then 54 flag bytes.
    const std::size_t doubles_before[] = {
        offsetof(Global_Params, body_vx),       offsetof(Global_Params, body_vy),
        offsetof(Global_Params, body_vz),       offsetof(Global_Params, pitch_rad),
        offsetof(Global_Params, roll_rad),      offsetof(Global_Params, heading_rad),
        offsetof(Global_Params, aoa_deg),       offsetof(Global_Params, aoa_rad),
        offsetof(Global_Params, aoa_units),     offsetof(Global_Params, world_vx),
        offsetof(Global_Params, world_vy),      offsetof(Global_Params, world_vz),
        offsetof(Global_Params, height_agl_m),  offsetof(Global_Params, height_agl_ft),
        offsetof(Global_Params, event_param),   offsetof(Global_Params, event_state),
        offsetof(Global_Params, nose_leg),      offsetof(Global_Params, left_leg),
        offsetof(Global_Params, right_leg)};
    // Every field is pinned by its offset, because code that reads the record by position would
    // silently get wrong values after an insertion or a swap. Field 18 sits at 144 and ends at
    // 152, where the weight-on-wheels byte follows.
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(doubles_before[i], i * 8) << "field " << i;
    EXPECT_EQ(offsetof(Global_Params, weight_on_wheels), 152u);
    const std::size_t doubles_after[] = {
        offsetof(Global_Params, dc_voltage_a),   offsetof(Global_Params, dc_voltage_b),
        offsetof(Global_Params, spare_voltage_1), offsetof(Global_Params, spare_voltage_2),
        offsetof(Global_Params, hyd_pressure_1), offsetof(Global_Params, hyd_pressure_2),
        offsetof(Global_Params, hyd_pressure_3), offsetof(Global_Params, yaw_input),
        offsetof(Global_Params, engine_speed)};
    // The single byte at 152 is followed by seven bytes of padding, so the doubles resume at 160.
    // It counts as field 19, hence the 20 + i in the message. The last double sits at 224 and ends
    // where the flags begin.
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(doubles_after[i], 160 + i * 8) << "field " << (20 + i);
    EXPECT_EQ(offsetof(Global_Params, flags), 232u);
}

TEST_F(PluginTest, GlobalParamsIsExportedAndZeroAtLoad) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&g());
    // ASSERT stops at the first byte that is not zero, instead of reporting up to 288 failures.
    for (std::size_t i = 0; i < sizeof(kestrum::Global_Params); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// The dynamic symbol table of Kestrum.so holds exactly the entry points of the one list in
// host_link/host_interface.h and G_Params (the Windows build's check reads the same list).
TEST(Exports, TheLibraryDefinesExactlyTheListedEntryPointsAndGParams) {
    // --defined-only leaves out the symbols the library merely imports, which would otherwise
    // count as exports.
    const std::string command = std::string("nm -D --defined-only ") + KESTRUM_PLUGIN_PATH;
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        char kind[8], name[400];
        // Takes the symbol type and the name, and skips the address. A line without all three
        // fields is ignored. The widths 7 and 399 leave room for the terminating zero in each
        // buffer.
        if (std::sscanf(line, "%*s %7s %399s", kind, name) == 2) exported.insert(name);
    }
    // popen succeeds as soon as the shell starts, so a missing nm or library only shows in this
    // exit status.
    ASSERT_EQ(pclose(nm), 0) << command;
    std::set<std::string> listed(std::begin(kestrum::kHostExportNames),
                                 std::end(kestrum::kHostExportNames));
    listed.insert(kestrum::kGlobalParamsName);
    // The set folds duplicates, so a name listed twice would lower the count: 40 entry points and
    // G_Params make 41.
    EXPECT_EQ(listed.size(), 41u);
    EXPECT_EQ(exported, listed);
}

// The lookups use the mangled names of kestrum::g_aircraft and kestrum::BindHostServices(). Under
// their plain names they would not be found even if they were exported.
TEST_F(PluginTest, ExportsNothingButTheHostEntryPoints) {
    // The exports the host's interface lists, all under their plain names (the loader in
    // tests/support binds each one and aborts on a missing name); internals stay hidden.
    EXPECT_EQ(plugin.symbol("_ZN7kestrum10g_aircraftE"), nullptr);
    EXPECT_EQ(plugin.symbol("_ZN7kestrum16BindHostServicesEv"), nullptr);
}

TEST_F(PluginTest, AcceptAndIgnoreExportsChangeNothing) {
    // A copy of the whole record, compared byte by byte at the end, so a change to any field by
    // any of these calls is caught.
    kestrum::Global_Params before = g();
    fm().configure("anything");
    fm().configure(nullptr);
    fm().set_property_numeric("x", 1.0f);
    fm().set_property_string("x", "y");
    fm().set_easy_flight(true);
    fm().on_planned_failure("engine");
    fm().set_external_fuel(1, 100.0, 0, 0, 0);
    EXPECT_FALSE(fm().enable_debug_info());
    double v[15];
    // The value 7 makes a write visible, even a write of 0. The same goes for the distinct numbers
    // 1 to 6 given to add_local_force.
    for (double& x : v) x = 7.0;
    EXPECT_FALSE(fm().make_balance(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                   v[10], v[11], v[12], v[13], v[14]));
    for (double x : v) EXPECT_EQ(x, 7.0);
    double f[6] = {1, 2, 3, 4, 5, 6};
    fm().add_local_force(f[0], f[1], f[2], f[3], f[4], f[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], i + 1.0);
    EXPECT_EQ(std::memcmp(&before, &g(), sizeof before), 0);
}

}  // namespace
