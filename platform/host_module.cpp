#include "platform/host_module.h"

#include <cstddef>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {

namespace {

// "X" -> "X.dll" / "X.so". Host module names are short; longer ones are not ours to find.
bool ModuleFileName(const char* base_name, char* out, std::size_t size) {
    if (base_name == nullptr) return false;
#if defined(_WIN32)
    const char* ext = ".dll";
#else
    const char* ext = ".so";
#endif
    const int n = std::snprintf(out, size, "%s%s", base_name, ext);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

}  // namespace

ModuleHandle FindLoadedModule(const char* base_name) {
    char file[128];
    if (!ModuleFileName(base_name, file, sizeof file)) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<ModuleHandle>(GetModuleHandleA(file));
#else
    // RTLD_NOLOAD: succeed only for an object that is already loaded. The reference this
    // takes is deliberately kept: host modules outlive the libraries that look into them.
    return dlopen(file, RTLD_NOLOAD | RTLD_NOW);
#endif
}

ModuleHandle FindLoadedModuleWide(const char* base_name) {
#if defined(_WIN32)
    char file[128];
    if (!ModuleFileName(base_name, file, sizeof file)) return nullptr;
    wchar_t wide[128];
    std::size_t i = 0;
    for (; file[i] != '\0' && i + 1 < sizeof wide / sizeof wide[0]; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(file[i]));
    wide[i] = L'\0';
    return reinterpret_cast<ModuleHandle>(GetModuleHandleW(wide));
#else
    return FindLoadedModule(base_name);
#endif
}

ProcAddress FindExport(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<ProcAddress>(
        GetProcAddress(reinterpret_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

}  // namespace platform
