// The entry points of a fuzz target, as libFuzzer calls them; the replay driver
// (fuzz/replay_main.cpp) calls the same ones for each stored input.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// After the last input: unloads what the target loaded, so that a leak check sees the end of
// a life.
extern "C" void FuzzTargetFinish();

namespace fuzz {

// dlopen(path) for a fresh life. The engine keeps the address of each library's coverage
// counters from its first load, so under the engine a library unloaded for a fresh life is
// loaded back at the address of its first load (the free gaps the loader would prefer are
// held meanwhile); where it lands elsewhere after all, the process ends at once with a
// message and a success status, since the engine could not go on. `symbol` is any export
// of the library.
void* LoadAtFirstAddress(const char* path, const char* symbol);
// Right after such a library is unloaded: holds its first place until the next load.
void HoldFirstPlace();

}  // namespace fuzz
