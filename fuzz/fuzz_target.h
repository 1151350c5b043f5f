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

// The engine keeps the address of each library's coverage counters from the library's first
// load: a library unloaded for a fresh life must come back at the same address. Checks that
// for the library holding `symbol` (the first call notes the address); without the engine
// any address will do.
void CheckReloadAddress(const void* symbol, const char* library);

}  // namespace fuzz
