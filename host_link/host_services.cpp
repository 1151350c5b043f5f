/*
 * Turns a table of exported names into callable host entry points. The position in the table is
 * the link between the parts: row i names the export whose address becomes the i-th pointer of
 * HostServices, so the table and the record have to change together. BindHostServices walks the
 * table once and returns the record by value, with nulls where nothing was found. HostCalls is
 * then built from such a record and swaps those nulls for the do-nothing functions below, so
 * binding has to come first.
 */
#include "host_link/host_services.h"

#include <cstring>

#include "platform/host_module.h"

namespace kestrum {

namespace {
constexpr const char* kCockpit = "CockpitBase";
constexpr const char* kWorld = "WorldGeneral";

// What a HostCalls holds in place of a missing service.
void PublishNothing(void*, double) {}
// Leaves the output untouched, so ReadNumber, which starts its value at 0.0 and ignores the
// status, returns 0.0 through this function.
bool ReadNothing(const void*, double*, bool) { return false; }
void SetNothing(int, float) {}
float GetNothing(int) { return 0.0f; }

template <typename F>
F OrElse(F service, F nothing) {
    return service != nullptr ? service : nothing;
}
}  // namespace

// Decorated names are what the platform's compiler makes of the declarations in
// platform/host_classes.h; tests compare these tables with the compilers' own output.
const HostServiceName kHostServiceNames[kHostServiceCount] = {
    {kCockpit, "ed_cockpit_get_parameter_handle"},
    {kCockpit, "ed_cockpit_update_parameter_with_string"},
    {kCockpit, "ed_cockpit_update_parameter_with_number"},
    {kCockpit, "ed_cockpit_parameter_value_to_number"},
    {kCockpit, "ed_cockpit_parameter_value_to_string"},
    {kCockpit, "ed_cockpit_compare_parameters"},
    {kCockpit, "ed_cockpit_dispatch_action_to_device"},
    {kCockpit, "ed_cockpit_set_draw_argument"},
    {kCockpit, "ed_cockpit_get_draw_argument"},
    {kCockpit, "ed_cockpit_set_external_draw_argument"},
    {kCockpit, "ed_cockpit_get_external_draw_argument"},
#if defined(_WIN32)
    {kCockpit, "?is_fm_master@avSyncable@cockpit@@SA_NXZ"},
    {kCockpit, "?is_multiplayer@avSyncable@cockpit@@SA_NXZ"},
    {kCockpit, "?is_net_master@avSyncable@cockpit@@SA_NXZ"},
    {kCockpit, "?num_slot@avSyncable@cockpit@@SAHXZ"},
#else
    {kCockpit, "_ZN7cockpit10avSyncable12is_fm_masterEv"},
    {kCockpit, "_ZN7cockpit10avSyncable14is_multiplayerEv"},
    {kCockpit, "_ZN7cockpit10avSyncable13is_net_masterEv"},
    {kCockpit, "_ZN7cockpit10avSyncable8num_slotEv"},
#endif
    {kCockpit, nullptr}, {kCockpit, nullptr}, {kCockpit, nullptr}, {kCockpit, nullptr},
    {kCockpit, nullptr}, {kCockpit, nullptr}, {kCockpit, nullptr},
#if defined(_WIN32)
    {kCockpit, "?setElecPower@avILS@cockpit@@QEAAX_N@Z"},
    {kCockpit, "?connectElecPower@avILS@cockpit@@QEAAXAEAVWire@Elec@EagleFM@@0@Z"},
    {kCockpit, "?getElecPower@avILS@cockpit@@QEBA_NXZ"},
    {kCockpit, "?setFrequencyMHz@avILS@cockpit@@QEAAXH@Z"},
    {kCockpit, "?setFrequencyKHz@avILS@cockpit@@QEAAXH@Z"},
    {kCockpit, "?getLocalizerDeviation@avILS@cockpit@@QEBANXZ"},
    {kCockpit, "?getGlideslopeDeviation@avILS@cockpit@@QEBANXZ"},
    {kCockpit, "?isInnerMarkerSignal@avILS@cockpit@@QEBA_NXZ"},
    {kCockpit, "?isMiddleMarkerSignal@avILS@cockpit@@QEBA_NXZ"},
    {kCockpit, "?isOuterMarkerSignal@avILS@cockpit@@QEBA_NXZ"},
    {kCockpit, "?getDCbus@avSimpleElectricSystem@cockpit@@QEAAAEAVWire@Elec@EagleFM@@H@Z"},
    {kCockpit, "?getACbus@avSimpleElectricSystem@cockpit@@QEAAAEAVWire@Elec@EagleFM@@H@Z"},
    {kCockpit, "c_get_scene_luminance_normed"},
    {kWorld, "?Latitude@MapCoords@MapCoordsSpace@@QEBANXZ"},
    {kWorld, "?Longitude@MapCoords@MapCoordsSpace@@QEBANXZ"},
    {kCockpit, "?contexts@ccCockpitContext@cockpit@@2PAPEAV12@A"},
#else
    {kCockpit, "_ZN7cockpit5avILS12setElecPowerEb"},
    {kCockpit, "_ZN7cockpit5avILS16connectElecPowerERN7EagleFM4Elec4WireES4_"},
    {kCockpit, "_ZNK7cockpit5avILS12getElecPowerEv"},
    {kCockpit, "_ZN7cockpit5avILS15setFrequencyMHzEi"},
    {kCockpit, "_ZN7cockpit5avILS15setFrequencyKHzEi"},
    {kCockpit, "_ZNK7cockpit5avILS21getLocalizerDeviationEv"},
    {kCockpit, "_ZNK7cockpit5avILS22getGlideslopeDeviationEv"},
    {kCockpit, "_ZNK7cockpit5avILS19isInnerMarkerSignalEv"},
    {kCockpit, "_ZNK7cockpit5avILS20isMiddleMarkerSignalEv"},
    {kCockpit, "_ZNK7cockpit5avILS19isOuterMarkerSignalEv"},
    {kCockpit, "_ZN7cockpit22avSimpleElectricSystem8getDCbusEi"},
    {kCockpit, "_ZN7cockpit22avSimpleElectricSystem8getACbusEi"},
    {kCockpit, "c_get_scene_luminance_normed"},
    {kWorld, "_ZNK14MapCoordsSpace9MapCoords8LatitudeEv"},
    {kWorld, "_ZNK14MapCoordsSpace9MapCoords9LongitudeEv"},
    {kCockpit, "_ZN7cockpit16ccCockpitContext8contextsE"},
#endif
};

// The result is a snapshot: a module that is loaded after this call stays absent from the record
// until the host is bound again and the records holding copies are rebuilt.
HostServices BindHostServices() {
    const platform::ModuleHandle cockpit = platform::FindLoadedModule(kCockpit);
    const platform::ModuleHandle world = platform::FindLoadedModule(kWorld);
    void* entries[kHostServiceCount];
    // For example, rows 0 to 10 are the C functions, 11 to 14 the avSyncable statics, 15 to 21 the
    // nameless entries, and row 22 lands in ils_set_elec_power.
    for (int i = 0; i < kHostServiceCount; ++i) {
        const HostServiceName& row = kHostServiceNames[i];
        // Compares addresses, not text: a row has to use the kWorld constant itself to be looked
        // up in that module, and any other pointer selects the cockpit module.
        const platform::ModuleHandle module = (row.module == kWorld) ? world : cockpit;
        // Rows 15 to 21 store null without a lookup. The last row, 37, names a variable, so its
        // entry is the address of that array and not a function to call.
        entries[i] = (row.name != nullptr) ? platform::FindExport(module, row.name) : nullptr;
    }
    // Every entry is pointer-sized and in table order, so the record is filled as a block;
    // data and function pointers share one representation on both targets.
    HostServices host;
    // The static_assert in the header makes both sides the same size, so the copy sets every
    // member and stays within the array. It cannot check order: two members swapped in the struct
    // alone would still compile, and each would then call the other's function.
    std::memcpy(&host, entries, sizeof host);
    return host;
}

// Copies plain pointers and keeps no reference to host, which may go away afterwards. Publication
// takes the real function only when both the handle service and the number update were found; if
// either is null, it becomes PublishNothing.
HostCalls::HostCalls(const HostServices& host)
    : publish_number(host.get_parameter_handle != nullptr
                         ? OrElse(host.update_parameter_with_number, &PublishNothing)
                         : &PublishNothing),
      read_number(OrElse(host.parameter_value_to_number, &ReadNothing)),
      set_cockpit_arg(OrElse(host.set_draw_argument, &SetNothing)),
      set_external_arg(OrElse(host.set_external_draw_argument, &SetNothing)),
      get_cockpit_arg(OrElse(host.get_draw_argument, &GetNothing)),
      get_external_arg(OrElse(host.get_external_draw_argument, &GetNothing)) {}

}  // namespace kestrum
