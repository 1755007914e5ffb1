#pragma once
// Counts the calls of the global operator new, so that a benchmark can report
// the heap allocations of its timed region. Include it in exactly one file of
// a benchmark program: it replaces the program's global operator new.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velmoran::bench {
inline std::atomic<std::uint64_t> g_allocations{0};
}  // namespace velmoran::bench

void* operator new(std::size_t size) {
  velmoran::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
