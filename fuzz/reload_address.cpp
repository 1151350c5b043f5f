#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"

namespace fuzz {

#if defined(FUZZ_ENGINE)
namespace {

struct Extent {
    std::uintptr_t base = 0;
    std::size_t size = 0;  // from the base to the end of the last loaded segment, in pages
};

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// The mapped extent of the loaded object that holds `symbol`.
Extent ExtentOf(const void* symbol) {
    Dl_info info{};
    Extent e;
    if (dladdr(symbol, &info) == 0) return e;
    e.base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    auto visit = [](dl_phdr_info* object, std::size_t, void* data) {
        auto* extent = static_cast<Extent*>(data);
        if (object->dlpi_addr != extent->base) return 0;
        for (int i = 0; i < object->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = object->dlpi_phdr[i];
            if (ph.p_type == PT_LOAD && ph.p_vaddr + ph.p_memsz > extent->size)
                extent->size = ph.p_vaddr + ph.p_memsz;
        }
        return 1;
    };
    dl_iterate_phdr(visit, &e);
    const std::size_t page = PageSize();
    e.size = (e.size + page - 1) / page * page;
    return e;
}

struct Placeholders {
    void* at[256];
    std::size_t size[256];
    int count = 0;

    // Reserves [address, address + size) if it is free, else as much of its start as is.
    void Reserve(std::uintptr_t address, std::size_t size_wanted) {
        const std::size_t page = PageSize();
        for (std::size_t s = size_wanted / page * page; s >= page && count < 256; s = s / 2 / page * page) {
            void* p = mmap(reinterpret_cast<void*>(address), s, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (p == MAP_FAILED) continue;
            if (reinterpret_cast<std::uintptr_t>(p) != address) {  // an old kernel's hint
                munmap(p, s);
                continue;
            }
            at[count] = p;
            size[count++] = s;
            return;
        }
    }
    void Release() {
        for (int i = 0; i < count; ++i) munmap(at[i], size[i]);
        count = 0;
    }
};

Extent g_first;
Placeholders g_first_place;  // the first place, held from an unload to the next load

// Keeps every free gap that the loader would prefer to the first place: the space just above
// that place and every gap above it that could hold the library, up to well below the stack.
void ReserveGapsAbove(const Extent& first, Placeholders& held) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return;
    std::uintptr_t regions[4096][2];
    int n = 0;
    std::uintptr_t stack = 0;
    char line[512];
    while (n < 4096 && std::fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line, "%lx-%lx", &lo, &hi) != 2) continue;
        regions[n][0] = lo;
        regions[n][1] = hi;
        ++n;
        if (std::strstr(line, "[stack]")) stack = lo;
    }
    std::fclose(maps);
    const std::uintptr_t margin = std::uintptr_t{1} << 30;  // the stack's room to grow
    const std::uintptr_t limit = stack > margin ? stack - margin : 0;
    const std::uintptr_t top = first.base + first.size;
    for (int i = 0; i + 1 < n; ++i) {
        std::uintptr_t lo = regions[i][1], hi = regions[i + 1][0];
        if (hi > limit) hi = limit;
        if (hi <= lo || hi <= top) continue;
        if (lo < top) lo = top;
        if (lo == top || hi - lo >= first.size) held.Reserve(lo, hi - lo);
    }
}

}  // namespace
#endif

void* LoadAtFirstAddress(const char* path, const char* symbol) {
#if defined(FUZZ_ENGINE)
    // The loader puts a library at the top of the highest free gap that holds it, and a
    // library that loads anywhere else would register its counters with the engine there.
    Placeholders held;
    if (g_first.base != 0) ReserveGapsAbove(g_first, held);
    g_first_place.Release();
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    held.Release();
    if (handle == nullptr) return nullptr;
    const Extent e = ExtentOf(dlsym(handle, symbol));
    if (g_first.base == 0) g_first = e;
    if (e.base != g_first.base) {
        // Not a finding of the target: the fresh life cannot go on in this process, so it
        // ends here, without the engine's exit handlers (which would call it a crash). In
        // fork mode the engine starts the next job; a long life never reloads.
        std::fprintf(stderr,
                     "fuzz: %s came back at %#lx, not at %#lx where the engine's coverage "
                     "map points; this fresh-life process ends early\n",
                     path, static_cast<unsigned long>(e.base),
                     static_cast<unsigned long>(g_first.base));
        _exit(0);
    }
    return handle;
#else
    (void)symbol;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

void HoldFirstPlace() {
#if defined(FUZZ_ENGINE)
    // Whatever maps memory until the next load (the allocator's own bookkeeping, say) would
    // otherwise take the top of the gap the library left.
    if (g_first.base != 0 && g_first_place.count == 0)
        g_first_place.Reserve(g_first.base, g_first.size);
#endif
}

}  // namespace fuzz
