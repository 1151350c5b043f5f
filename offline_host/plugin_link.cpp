#include "offline_host/plugin_link.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "standin_host/standin.h"

namespace offline {

PluginLink::~PluginLink() { Unload(); }

void PluginLink::Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    api_ = PluginApi{};
    g_ = nullptr;
}

bool PluginLink::Load(const std::string& path, std::string& error) {
    Unload();
    standin::Reset();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
#define OFFLINE_BIND(name)                                                                \
    api_.name = reinterpret_cast<decltype(api_.name)>(dlsym(handle_, "ed_fm_" #name));   \
    if (api_.name == nullptr) {                                                           \
        error = path + " does not export ed_fm_" #name;                                   \
        Unload();                                                                         \
        return false;                                                                     \
    }
    OFFLINE_PLUGIN_EXPORTS(OFFLINE_BIND)
#undef OFFLINE_BIND
    g_ = static_cast<const kestrum::Global_Params*>(dlsym(handle_, "G_Params"));
    if (g_ == nullptr) {
        error = path + " does not export G_Params";
        Unload();
        return false;
    }
    return true;
}

std::string ProgramDir() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    exe[n] = '\0';
    std::string dir(exe);
    return dir.substr(0, dir.find_last_of('/'));
}

std::string DefaultPluginPath() { return ProgramDir() + "/../lib/Kestrum.so"; }

}  // namespace offline
