#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

namespace fuzz {

void CheckReloadAddress(const void* symbol, const char* library) {
#if defined(FUZZ_ENGINE)
    static const void* first = nullptr;
    Dl_info info{};
    if (dladdr(symbol, &info) == 0) return;
    if (first == nullptr) first = info.dli_fbase;
    if (info.dli_fbase != first) {
        std::fprintf(stderr,
                     "fuzz: %s came back at %p, not %p: the engine's coverage map would read "
                     "unmapped memory; run this target with KESTRUM_FUZZ_LIFE=long\n",
                     library, info.dli_fbase, first);
        std::abort();
    }
#else
    (void)symbol;
    (void)library;
#endif
}

}  // namespace fuzz
