// The project's stand-in for the host simulator's cockpit services (CockpitBase) and world
// module (WorldGeneral). It implements every service the libraries bind, records what they
// do with it, and lets a test or the offline host decide what the host answers.
//
// Load order matters as in the real host: link against CockpitBase.so and WorldGeneral.so
// (or load them) before the plug-in binds its services, i.e. before Kestrum.so is loaded.
//
// State is process-wide; Reset() returns every part of it to its initial form.
#pragma once

#include <cstddef>

#define STANDIN_API __attribute__((visibility("default")))

namespace standin {

STANDIN_API void Reset();

// Named cockpit parameters. A handle is the address of the parameter's slot and stays valid
// for the life of the process (Reset clears values and counts, never moves a slot).
STANDIN_API void* Handle(const char* name);        // without counting a request
STANDIN_API int HandleRequests(const char* name);  // requests by the libraries
STANDIN_API int TotalHandleRequests();
STANDIN_API int ParameterCount();                  // names known so far
STANDIN_API const char* ParameterName(int index);  // in order of first appearance
STANDIN_API bool HasNumber(const char* name);
STANDIN_API double Number(const char* name);       // 0 when the parameter holds no number
STANDIN_API int NumberWrites(const char* name);    // writes by the libraries
STANDIN_API void SetNumber(const char* name, double value);       // the cockpit's side
STANDIN_API void SetText(const char* name, const char* text);     // the cockpit's side
// A text the host copies as bytes without a terminator: a reader's buffer gets the first
// size bytes of it (all of the buffer when the text is as long or longer), and its bytes
// past a shorter text are left as they were. SetText returns to terminated copies.
STANDIN_API void SetUnterminatedText(const char* name, const char* text);
STANDIN_API int TextReads(const char* name);

// Draw arguments of the cockpit and of the outside model, indices 0 .. kArgCount-1.
constexpr int kArgCount = 4096;
STANDIN_API float CockpitArg(int index);
STANDIN_API int CockpitArgWrites(int index);
STANDIN_API void SetCockpitArg(int index, float value);   // without counting a write
STANDIN_API float ExternalArg(int index);
STANDIN_API int ExternalArgWrites(int index);
STANDIN_API void SetExternalArg(int index, float value);  // without counting a write

// Every write by the libraries, in order: parameters, cockpit and outside arguments. The log
// holds the newest kLogCapacity entries after ClearLog(); logging can be switched off for
// speed (counts and values are still kept).
enum class WriteKind { Parameter, CockpitArg, ExternalArg };
struct Write {
    WriteKind kind;
    int index;         // argument index, or parameter index (ParameterName)
    double value;
};
constexpr int kLogCapacity = 1 << 16;
STANDIN_API void ClearLog();
STANDIN_API void SetLogging(bool on);
// Recording off keeps only what the host holds (parameter numbers, draw arguments): no
// write counts and no log. The offline host flies this way; Reset() turns it back on.
STANDIN_API void SetRecording(bool on);
STANDIN_API int LogSize();
STANDIN_API Write LogAt(int i);
STANDIN_API bool LogOverflowed();

// Actions dispatched to devices.
struct Action {
    unsigned device;
    unsigned action;
    double value;
};
STANDIN_API int ActionCount();
STANDIN_API Action ActionAt(int i);

// Multiplayer role and scene brightness.
STANDIN_API void SetFmMaster(bool on);   // default true
STANDIN_API void SetNetMaster(bool on);  // default true
STANDIN_API void SetMultiplayer(bool on);
STANDIN_API void SetSceneLuminance(float value);
STANDIN_API int FmMasterQueries();

// The host's electric-system device, its buses and the ILS receiver reached through the
// cockpit contexts. By default everything is present and the receiver powers up when it is
// switched on and connected.
STANDIN_API void* ElectricSystemLink();        // the device's script link: object + 32 bytes
STANDIN_API void* ElectricSystemObject();
STANDIN_API void* DcBusWire();
STANDIN_API void* AcBusWire();
STANDIN_API void SetBuses(bool dc_present, bool ac_present);
STANDIN_API void SetContextsPresent(bool contexts_entry_present);  // entry 6 of contexts
STANDIN_API void SetReceiverPresent(bool present);                 // address 192 into it
STANDIN_API void* IlsReceiver();

// What getDCbus and getACbus were asked: the object and bus number of the latest call (null
// and 0 before any), and how often getDCbus was called. The answer is the same whatever the
// number; the libraries' tests check the number they pass.
struct BusRequest {
    const void* object;
    int bus;
};
STANDIN_API BusRequest LastDcBusRequest();
STANDIN_API BusRequest LastAcBusRequest();
STANDIN_API int DcBusRequests();

struct IlsState {
    bool powers_up;            // what getElecPower answers once switched on and connected
    bool power_switch;         // last setElecPower
    bool connected;            // connectElecPower seen with non-null wires
    void* dc_wire;
    void* ac_wire;
    int connect_calls;
    int set_power_calls;
    int mhz_calls, khz_calls;
    int mhz, khz;              // last tuning
    double localizer, glideslope;
    bool inner, middle, outer;
    int foreign_object_calls;  // member calls made on an object other than the receiver
};
STANDIN_API IlsState& Ils();

}  // namespace standin
