// A host whose services do nothing: the cockpit module's functions and members answer
// at once, without recording anything. The frame-cost driver loads it in place of the
// stand-in host, so that what the plug-in costs per frame is not hidden behind what a
// recording host costs. A handle is the address of one static byte; every parameter
// reads as absent (the text of a parameter is empty); the context table reaches a
// receiver, so the plug-in's calls into it are made and cost what they cost.
#include "platform/host_classes.h"

namespace EagleFM { namespace Elec {
class ItemBase { public: char bytes[16] = {}; };
class Wire : public ItemBase {};
} }  // namespace EagleFM::Elec

namespace {
char g_parameter;
alignas(16) unsigned char g_receiver[256];
// The context table's entry 6: the receiver's address 192 bytes into it.
struct Context {
    unsigned char head[192];
    void* receiver;
};
Context g_context = {{}, g_receiver};
EagleFM::Elec::Wire g_wire;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void* ed_cockpit_get_parameter_handle(const char*) {
    return &g_parameter;
}
__attribute__((visibility("default"))) void ed_cockpit_update_parameter_with_string(
    void*, const char*) {}
__attribute__((visibility("default"))) void ed_cockpit_update_parameter_with_number(void*,
                                                                                    double) {}
__attribute__((visibility("default"))) bool ed_cockpit_parameter_value_to_number(const void*,
                                                                                 double*,
                                                                                 bool) {
    return false;
}
__attribute__((visibility("default"))) bool ed_cockpit_parameter_value_to_string(
    const void*, char* buffer, unsigned size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return false;
}
__attribute__((visibility("default"))) int ed_cockpit_compare_parameters(void* a, void* b) {
    return a == b ? 0 : 1;
}
__attribute__((visibility("default"))) void ed_cockpit_dispatch_action_to_device(unsigned,
                                                                                 unsigned,
                                                                                 double) {}
__attribute__((visibility("default"))) void ed_cockpit_set_draw_argument(int, float) {}
__attribute__((visibility("default"))) float ed_cockpit_get_draw_argument(int) { return 0.0f; }
__attribute__((visibility("default"))) void ed_cockpit_set_external_draw_argument(int, float) {}
__attribute__((visibility("default"))) float ed_cockpit_get_external_draw_argument(int) {
    return 0.0f;
}
__attribute__((visibility("default"))) float c_get_scene_luminance_normed() { return 0.5f; }
}  // extern "C"

namespace cockpit {
bool avSyncable::is_fm_master() { return true; }
bool avSyncable::is_multiplayer() { return false; }
bool avSyncable::is_net_master() { return true; }
int avSyncable::num_slot() { return 0; }

ccCockpitContext* ccCockpitContext::contexts[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    reinterpret_cast<ccCockpitContext*>(&g_context)};

void avILS::setElecPower(bool) {}
void avILS::connectElecPower(EagleFM::Elec::Wire&, EagleFM::Elec::Wire&) {}
bool avILS::getElecPower() const { return false; }
void avILS::setFrequencyMHz(int) {}
void avILS::setFrequencyKHz(int) {}
double avILS::getLocalizerDeviation() const { return 0.0; }
double avILS::getGlideslopeDeviation() const { return 0.0; }
bool avILS::isInnerMarkerSignal() const { return false; }
bool avILS::isMiddleMarkerSignal() const { return false; }
bool avILS::isOuterMarkerSignal() const { return false; }
EagleFM::Elec::Wire& avSimpleElectricSystem::getDCbus(int) { return g_wire; }
EagleFM::Elec::Wire& avSimpleElectricSystem::getACbus(int) { return g_wire; }
}  // namespace cockpit
