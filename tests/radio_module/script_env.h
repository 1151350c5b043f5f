// A cockpit script state as the host gives one to a device script: the standard libraries,
// GetDevice / GetSelf with each device's link, the devices table and print_message_to_user,
// which records what the user is shown. Calls capture what the process writes to standard
// output meanwhile.
#pragma once

#include <string>
#include <vector>

#include "standin_host/radio_standin.h"

struct lua_State;

namespace rt {

// Device numbers of the test cockpit: the stand-in host's.
constexpr int kIntercom = standin::kIntercomDevice;
constexpr int kElectricSystem = standin::kElectricSystemDevice;
constexpr int kRadio1 = standin::kRadio1Device;  // radio k is device kRadio1 + k
constexpr int kUnknown = standin::kUnknownDevice;

struct CallResult {
    bool raised;                       // the call raised a script error
    std::vector<std::string> values;   // its results, as tostring() gives them
    std::vector<std::string> shown;    // messages shown to the user during the call
    std::string out;                   // standard output during the call
    // The text of each chunk that called GetDevice, GetSelf or print_message_to_user, in
    // the order of those calls.
    std::vector<std::string> texts;
};

class ScriptEnv {
public:
    // With load_module, runs require("Tolvane") with package.cpath at the build's module.
    explicit ScriptEnv(bool load_module = true);
    ~ScriptEnv();
    ScriptEnv(const ScriptEnv&) = delete;
    ScriptEnv& operator=(const ScriptEnv&) = delete;

    lua_State* state() const { return L_; }
    void SetLink(int device, void* link);   // null: the device has no link field
    void RemoveDevice(int device);          // GetDevice answers nil for it
    void SetSelf(int device);               // the device whose script this is

    // Runs a chunk ("return Tolvane.PTT(1)") and reports what it returned, showed and wrote.
    CallResult Run(const std::string& chunk);

private:
    static int PrintMessage(lua_State* L);
    lua_State* L_;
    std::vector<std::string> shown_;
};

// Captures standard output, at the descriptor level, between construction and Take().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string Take();

private:
    int saved_;
    int file_;
    bool taken_;
};

}  // namespace rt
