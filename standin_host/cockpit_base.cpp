// Stand-in CockpitBase: cockpit parameters, draw arguments, actions, multiplayer role,
// scene brightness, the electric system and the ILS receiver.
#include <cstdio>
#include <cstring>

#include "platform/host_classes.h"
#include "standin_host/standin.h"

namespace EagleFM { namespace Elec {
// Wires are told apart by address; nothing here reads their bytes.
class ItemBase { public: char bytes[16] = {}; };
class Wire : public ItemBase {};
} }  // namespace EagleFM::Elec

namespace standin {
namespace {

constexpr int kMaxParameters = 1024;
constexpr std::size_t kNameSize = 64;
constexpr std::size_t kTextSize = 128;

// One named slot, whose address serves as the parameter's handle. Number and text are kept side by
// side, each with its own flag, so setting one leaves the other in place.
struct Parameter {
    char name[kNameSize];
    bool has_number;
    double number;
    bool has_text;
    bool unterminated;  // copied without a terminator
    char text[kTextSize];
    // The counters follow different paths: requests grows with each successful handle lookup by
    // the host function, writes with each recorded number, and text_reads with each text read,
    // whether or not text was set.
    int requests;
    int writes;
    int text_reads;
};

struct Host {
    Parameter parameters[kMaxParameters];
    int parameter_count;
    int total_requests;
    float cockpit_args[kArgCount];
    int cockpit_writes[kArgCount];
    float external_args[kArgCount];
    int external_writes[kArgCount];
    Write log[kLogCapacity];
    int log_size;
    bool log_overflow;
    // Logging off stops the log entries alone. Recording off stops the write counters as well,
    // while the values themselves are still stored.
    bool logging;
    bool recording;
    Action actions[1024];
    int action_count;
    bool fm_master, net_master, multiplayer;
    int fm_master_queries;
    float luminance;
    bool dc_present, ac_present;
    int dc_requests;
    bool receiver_present;
    BusRequest dc_request, ac_request;
    IlsState ils;
};

// Static storage starts zeroed, so parameter_count is 0 before ResetState first runs over the
// slots.
Host g_host;

// Host objects, laid out as the libraries expect them: the electric system's link is
// 32 bytes into it, the context holds the receiver's address 192 bytes from its start.
alignas(16) unsigned char g_electric_system[256];
alignas(16) unsigned char g_context[256];
alignas(16) unsigned char g_receiver[256];
EagleFM::Elec::Wire g_dc_wire, g_ac_wire;

// Copies the pointer's bytes to offset 192 of the context, or a null pointer when the receiver is
// absent. It must run after each change of receiver_present, or the context would show the old
// state.
void PlaceReceiver() {
    void* receiver = g_host.receiver_present ? static_cast<void*>(g_receiver) : nullptr;
    std::memcpy(g_context + 192, &receiver, sizeof receiver);
}

Parameter* Find(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_host.parameter_count; ++i)
        if (std::strncmp(g_host.parameters[i].name, name, kNameSize) == 0)
            return &g_host.parameters[i];
    return nullptr;
}

// Returns the existing slot for a known name, so a name keeps one handle. A null name, or a new
// name once all 1024 slots are taken, gives null.
Parameter* FindOrAdd(const char* name) {
    if (name == nullptr) return nullptr;
    if (Parameter* p = Find(name)) return p;
    if (g_host.parameter_count == kMaxParameters) return nullptr;
    // Slots are not moved or removed, not even by a reset, which is why a pointer to one can be
    // handed out for good.
    Parameter* p = &g_host.parameters[g_host.parameter_count++];
    std::snprintf(p->name, kNameSize, "%s", name);
    return p;
}

int IndexOf(const Parameter* p) { return static_cast<int>(p - g_host.parameters); }

void Log(WriteKind kind, int index, double value) {
    if (!g_host.logging) return;
    // A full log keeps its earliest entries, drops the new one and raises the overflow flag, so a
    // reader can tell a complete log from a cut one.
    if (g_host.log_size == kLogCapacity) {
        g_host.log_overflow = true;
        return;
    }
    g_host.log[g_host.log_size++] = Write{kind, index, value};
}

bool ValidArg(int index) { return index >= 0 && index < kArgCount; }

void ResetState() {
    // Parameter slots keep their names (handles stay valid); everything else starts anew.
    for (int i = 0; i < g_host.parameter_count; ++i) {
        Parameter& p = g_host.parameters[i];
        p.has_number = p.has_text = p.unterminated = false;
        p.number = 0.0;
        p.text[0] = '\0';
        p.requests = p.writes = p.text_reads = 0;
    }
    g_host.total_requests = 0;
    for (int i = 0; i < kArgCount; ++i) {
        g_host.cockpit_args[i] = g_host.external_args[i] = 0.0f;
        g_host.cockpit_writes[i] = g_host.external_writes[i] = 0;
    }
    g_host.log_size = 0;
    g_host.log_overflow = false;
    g_host.logging = true;
    g_host.recording = true;
    g_host.action_count = 0;
    // The default is a single-player master with both buses, the context and the receiver present;
    // callers switch off what they want missing.
    g_host.fm_master = g_host.net_master = true;
    g_host.multiplayer = false;
    g_host.fm_master_queries = 0;
    g_host.luminance = 0.0f;
    g_host.dc_present = g_host.ac_present = true;
    g_host.dc_requests = 0;
    g_host.receiver_present = true;
    g_host.dc_request = g_host.ac_request = BusRequest{nullptr, 0};
    // The fresh record replaces the old one whole, so powers_up has to be set after it;
    // getElecPower needs it together with the switch and the connection.
    g_host.ils = IlsState{};
    g_host.ils.powers_up = true;
    cockpit::ccCockpitContext::contexts[6] =
        reinterpret_cast<cockpit::ccCockpitContext*>(g_context);
    PlaceReceiver();
}

// Runs ResetState during static initialisation, so the defaults hold without a first call to
// Reset.
struct Init {
    Init() { ResetState(); }
} g_init;

}  // namespace

void Reset() { ResetState(); }

// Finds or adds the slot like the host's own lookup but leaves the request counters alone.
void* Handle(const char* name) { return FindOrAdd(name); }
int HandleRequests(const char* name) {
    const Parameter* p = Find(name);
    return p ? p->requests : 0;
}
int TotalHandleRequests() { return g_host.total_requests; }
int ParameterCount() { return g_host.parameter_count; }
const char* ParameterName(int index) {
    return (index >= 0 && index < g_host.parameter_count) ? g_host.parameters[index].name
                                                          : nullptr;
}
bool HasNumber(const char* name) {
    const Parameter* p = Find(name);
    return p && p->has_number;
}
// Gives 0.0 both for a stored zero and for a parameter without a number; HasNumber tells them
// apart.
double Number(const char* name) {
    const Parameter* p = Find(name);
    return (p && p->has_number) ? p->number : 0.0;
}
int NumberWrites(const char* name) {
    const Parameter* p = Find(name);
    return p ? p->writes : 0;
}
// Sets the value with no write count and no log entry, so the counters show just the writes made
// through the host function.
void SetNumber(const char* name, double value) {
    if (Parameter* p = FindOrAdd(name)) {
        p->has_number = true;
        p->number = value;
    }
}
void SetText(const char* name, const char* text) {
    if (Parameter* p = FindOrAdd(name)) {
        p->has_text = true;
        p->unterminated = false;
        std::snprintf(p->text, kTextSize, "%s", text ? text : "");
    }
}
// SetText clears the unterminated flag, so the flag has to be raised after it.
void SetUnterminatedText(const char* name, const char* text) {
    SetText(name, text);
    if (Parameter* p = Find(name)) p->unterminated = true;
}
int TextReads(const char* name) {
    const Parameter* p = Find(name);
    return p ? p->text_reads : 0;
}

float CockpitArg(int index) { return ValidArg(index) ? g_host.cockpit_args[index] : 0.0f; }
int CockpitArgWrites(int index) { return ValidArg(index) ? g_host.cockpit_writes[index] : 0; }
void SetCockpitArg(int index, float value) {
    if (ValidArg(index)) g_host.cockpit_args[index] = value;
}
float ExternalArg(int index) { return ValidArg(index) ? g_host.external_args[index] : 0.0f; }
int ExternalArgWrites(int index) {
    return ValidArg(index) ? g_host.external_writes[index] : 0;
}
void SetExternalArg(int index, float value) {
    if (ValidArg(index)) g_host.external_args[index] = value;
}

// Empties the log but leaves the per-parameter and per-argument write counters as they are.
void ClearLog() {
    g_host.log_size = 0;
    g_host.log_overflow = false;
}
void SetLogging(bool on) { g_host.logging = on; }
void SetRecording(bool on) { g_host.recording = on; }
int LogSize() { return g_host.log_size; }
// An index outside the log gives an entry with index -1, which no logged write has.
Write LogAt(int i) {
    return (i >= 0 && i < g_host.log_size) ? g_host.log[i] : Write{WriteKind::Parameter, -1, 0};
}
bool LogOverflowed() { return g_host.log_overflow; }

int ActionCount() { return g_host.action_count; }
Action ActionAt(int i) {
    return (i >= 0 && i < g_host.action_count) ? g_host.actions[i] : Action{0, 0, 0.0};
}

void SetFmMaster(bool on) { g_host.fm_master = on; }
void SetNetMaster(bool on) { g_host.net_master = on; }
void SetMultiplayer(bool on) { g_host.multiplayer = on; }
void SetSceneLuminance(float value) { g_host.luminance = value; }
int FmMasterQueries() { return g_host.fm_master_queries; }

void* ElectricSystemObject() { return g_electric_system; }
void* ElectricSystemLink() { return g_electric_system + 32; }
void* DcBusWire() { return &g_dc_wire; }
void* AcBusWire() { return &g_ac_wire; }
void SetBuses(bool dc_present, bool ac_present) {
    g_host.dc_present = dc_present;
    g_host.ac_present = ac_present;
}
// Clears or restores slot 6, the one context entry this code fills.
void SetContextsPresent(bool present) {
    cockpit::ccCockpitContext::contexts[6] =
        present ? reinterpret_cast<cockpit::ccCockpitContext*>(g_context) : nullptr;
}
void SetReceiverPresent(bool present) {
    g_host.receiver_present = present;
    PlaceReceiver();
}
void* IlsReceiver() { return g_receiver; }
BusRequest LastDcBusRequest() { return g_host.dc_request; }
BusRequest LastAcBusRequest() { return g_host.ac_request; }
int DcBusRequests() { return g_host.dc_requests; }
// A reference to the live record: callers can set the signals and read the counters through it.
// Reset assigns a new value to the same object, so the reference stays good.
IlsState& Ils() { return g_host.ils; }

}  // namespace standin

using standin::g_host;

// ---- the host's plain functions ----

extern "C" {

void* ed_cockpit_get_parameter_handle(const char* name) {
    standin::Parameter* p = standin::FindOrAdd(name);
    if (p == nullptr) return nullptr;
    // Counted on every call, also for a name asked for before, so repeated lookups show up.
    ++p->requests;
    ++g_host.total_requests;
    return p;
}

// Text writes are neither counted nor logged; null text is stored as an empty string, and text
// over 127 characters is cut.
void ed_cockpit_update_parameter_with_string(void* handle, const char* text) {
    if (handle == nullptr) return;
    auto* p = static_cast<standin::Parameter*>(handle);
    p->has_text = true;
    p->unterminated = false;
    std::snprintf(p->text, standin::kTextSize, "%s", text ? text : "");
}

void ed_cockpit_update_parameter_with_number(void* handle, double value) {
    if (handle == nullptr) return;
    auto* p = static_cast<standin::Parameter*>(handle);
    p->has_number = true;
    p->number = value;
    // The value is already stored here, so turning recording off hides the write from the counter
    // and log without losing it.
    if (!g_host.recording) return;
    ++p->writes;
    standin::Log(standin::WriteKind::Parameter, standin::IndexOf(p), value);
}

bool ed_cockpit_parameter_value_to_number(const void* handle, double* out, bool) {
    if (handle == nullptr || out == nullptr) return false;
    const auto* p = static_cast<const standin::Parameter*>(handle);
    if (!p->has_number) return false;
    *out = p->number;
    return true;
}

bool ed_cockpit_parameter_value_to_string(const void* handle, char* buffer, unsigned size) {
    if (handle == nullptr || buffer == nullptr || size == 0) return false;
    // The handle arrives const, but the read counter in the slot must still grow.
    auto* p = const_cast<standin::Parameter*>(static_cast<const standin::Parameter*>(handle));
    ++p->text_reads;
    if (!p->has_text) {
        buffer[0] = '\0';
        return false;
    }
    if (p->unterminated) {
        const std::size_t length = std::strlen(p->text);
        // No terminator is added: ABC read into a buffer of 8 sets three bytes and leaves the
        // other five as they were. The copy stops at size, so it stays inside the buffer.
        std::memcpy(buffer, p->text, length < size ? length : size);
    } else {
        std::snprintf(buffer, size, "%s", p->text);
    }
    return true;
}

// Compares handles, not values: 0 means the same slot, and two parameters holding equal numbers
// still give 1.
int ed_cockpit_compare_parameters(void* a, void* b) { return a == b ? 0 : 1; }

void ed_cockpit_dispatch_action_to_device(unsigned device, unsigned action, double value) {
    const int capacity = static_cast<int>(sizeof g_host.actions / sizeof g_host.actions[0]);
    // Actions beyond 1024 are dropped without a mark, unlike log entries.
    if (g_host.action_count < capacity)
        g_host.actions[g_host.action_count++] = standin::Action{device, action, value};
}

void ed_cockpit_set_draw_argument(int index, float value) {
    if (!standin::ValidArg(index)) return;
    g_host.cockpit_args[index] = value;
    if (!g_host.recording) return;
    ++g_host.cockpit_writes[index];
    standin::Log(standin::WriteKind::CockpitArg, index, value);
}

float ed_cockpit_get_draw_argument(int index) { return standin::CockpitArg(index); }

void ed_cockpit_set_external_draw_argument(int index, float value) {
    if (!standin::ValidArg(index)) return;
    g_host.external_args[index] = value;
    if (!g_host.recording) return;
    ++g_host.external_writes[index];
    standin::Log(standin::WriteKind::ExternalArg, index, value);
}

float ed_cockpit_get_external_draw_argument(int index) { return standin::ExternalArg(index); }

float c_get_scene_luminance_normed() { return g_host.luminance; }

}  // extern "C"

// ---- the host's classes ----

namespace cockpit {

bool avSyncable::is_fm_master() {
    ++g_host.fm_master_queries;
    return g_host.fm_master;
}
bool avSyncable::is_multiplayer() { return g_host.multiplayer; }
bool avSyncable::is_net_master() { return g_host.net_master; }
int avSyncable::num_slot() { return 0; }

ccCockpitContext* ccCockpitContext::contexts[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    reinterpret_cast<ccCockpitContext*>(standin::g_context)};

namespace {
// A member called on any object but the receiver is counted.
void CountForeign(const void* self) {
    // The call is still answered from the one record, so a foreign object shows up in the counter
    // rather than as a wrong reading.
    if (self != standin::g_receiver) ++g_host.ils.foreign_object_calls;
}
template <typename T>
T Answer(const void* self, T value) {
    CountForeign(self);
    return value;
}
}  // namespace

// One receiver exists; its state lives in the stand-in's record.
void avILS::setElecPower(bool on) {
    CountForeign(this);
    ++g_host.ils.set_power_calls;
    // The switch alone does not give power; getElecPower also wants connectElecPower to have been
    // called and powers_up to be set.
    g_host.ils.power_switch = on;
}
void avILS::connectElecPower(EagleFM::Elec::Wire& dc, EagleFM::Elec::Wire& ac) {
    CountForeign(this);
    ++g_host.ils.connect_calls;
    g_host.ils.dc_wire = &dc;
    g_host.ils.ac_wire = &ac;
    g_host.ils.connected = true;
}
bool avILS::getElecPower() const {
    CountForeign(this);
    return g_host.ils.powers_up && g_host.ils.power_switch && g_host.ils.connected;
}
void avILS::setFrequencyMHz(int mhz) {
    CountForeign(this);
    ++g_host.ils.mhz_calls;
    g_host.ils.mhz = mhz;
}
void avILS::setFrequencyKHz(int khz) {
    CountForeign(this);
    ++g_host.ils.khz_calls;
    g_host.ils.khz = khz;
}
double avILS::getLocalizerDeviation() const { return Answer(this, g_host.ils.localizer); }
double avILS::getGlideslopeDeviation() const { return Answer(this, g_host.ils.glideslope); }
bool avILS::isInnerMarkerSignal() const { return Answer(this, g_host.ils.inner); }
bool avILS::isMiddleMarkerSignal() const { return Answer(this, g_host.ils.middle); }
bool avILS::isOuterMarkerSignal() const { return Answer(this, g_host.ils.outer); }

// A missing bus is a null reference, as the host answers it; the caller tests the address.
__attribute__((no_sanitize("null"), no_sanitize("undefined")))
EagleFM::Elec::Wire& avSimpleElectricSystem::getDCbus(int n) {
    ++g_host.dc_requests;
    // Keeps the object and bus number last asked for. The number does not choose the wire: any n
    // gives the same one.
    g_host.dc_request = standin::BusRequest{this, n};
    EagleFM::Elec::Wire* w = g_host.dc_present ? &standin::g_dc_wire : nullptr;
    return *w;
}
__attribute__((no_sanitize("null"), no_sanitize("undefined")))
EagleFM::Elec::Wire& avSimpleElectricSystem::getACbus(int n) {
    // AC requests keep their last object and number too, but are not counted.
    g_host.ac_request = standin::BusRequest{this, n};
    EagleFM::Elec::Wire* w = g_host.ac_present ? &standin::g_ac_wire : nullptr;
    return *w;
}

}  // namespace cockpit
