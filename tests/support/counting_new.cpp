// Replaces the global operator new and delete of the executable it is compiled into, so
// that every allocation in the process, a loaded plug-in's included, is counted.
#include "tests/support/counting_new.h"

#include <cstdlib>
#include <new>

namespace {
long g_allocations = 0;
}

namespace kt {
long Allocations() { return g_allocations; }
}  // namespace kt

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
