// Replaces the global allocation functions of the test program that links this file, so a
// test can see the largest single allocation: a claimed count or length must never make the
// reader allocate for what the file does not hold.
#include "tests/support/alloctrack.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t g_largestAllocation = 0;
}

void ResetLargestAllocation() { g_largestAllocation = 0; }
std::size_t LargestAllocation() { return g_largestAllocation; }

// GCC sees malloc and free pair up only after inlining these into their callers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Every unaligned form, so that no allocation pairs with another allocator's release (ASan
// supplies its own of any form left out).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (n > g_largestAllocation) g_largestAllocation = n;
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n) {
    if (void* p = operator new(n, std::nothrow)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
