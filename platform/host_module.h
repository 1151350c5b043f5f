// The platform layer: the only code that knows which operating system it runs on.
// Both libraries find host modules that are already loaded, by name, and exports in them.
// Neither ever loads a module itself.
#pragma once

namespace platform {

using ModuleHandle = void*;
using ProcAddress = void*;

// An already-loaded module by its file name without extension ("CockpitBase" finds
// CockpitBase.dll on Windows, the object whose soname is CockpitBase.so on Linux).
// Null when no such module is loaded.
ModuleHandle FindLoadedModule(const char* base_name);

// Same lookup through the wide-character loader entry on Windows (the radio module's way);
// identical to FindLoadedModule elsewhere.
ModuleHandle FindLoadedModuleWide(const char* base_name);

// An exported symbol of a module by its exact (decorated where it is a member) name.
// Null for a null module or a name that is not exported.
ProcAddress FindExport(ModuleHandle module, const char* name);

}  // namespace platform
