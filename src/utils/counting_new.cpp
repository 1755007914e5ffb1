// The global operator new and delete of the server, forwarding to mimalloc as
// its own replacement does, with one relaxed atomic increment per allocation
// (utils/allocation_count.h reads the count). An object library: linked
// whole into the programs that want the count, so that these definitions
// replace the ones mimalloc's shared library exports.
#include <mimalloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// The count in stripes, each on a cache line of its own, the threads taking
// them in turn as they first allocate: threads that allocate at the same time
// write different lines until there are more threads than stripes, where a
// single counter would bounce between their cores. Measured, a new and a
// delete of 16-72 bytes on each of 4 threads allocating at once: 13 ns
// without a count, 14 ns with the stripes, 60 ns with one shared counter; on
// one thread 1-3 ns more than without a count. A sum of stripes that only
// grow only grows.
constexpr unsigned kStripes = 16;
struct alignas(64) Stripe {
  std::atomic<std::uint64_t> value{0};
};
constinit Stripe g_allocations[kStripes];
constinit std::atomic<unsigned> g_next_stripe{0};
// Constant-initialised, so reading it neither allocates nor runs code.
constinit thread_local unsigned t_stripe = kStripes;
// The calling thread's own count, which only that thread writes.
constinit thread_local std::uint64_t t_allocations = 0;

inline void count() {
  ++t_allocations;
  if (t_stripe == kStripes) [[unlikely]] {
    t_stripe = g_next_stripe.fetch_add(1, std::memory_order_relaxed) % kStripes;
  }
  g_allocations[t_stripe].value.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" std::uint64_t velmoran_counted_allocations() {
  std::uint64_t sum = 0;
  for (const Stripe& stripe : g_allocations) sum += stripe.value.load(std::memory_order_relaxed);
  return sum;
}

extern "C" std::uint64_t velmoran_thread_allocations() { return t_allocations; }

// Decommits free pages as soon as they are free rather than after the
// allocator's delay, which runs only when later allocations pass by.
extern "C" void velmoran_release_free_memory() { mi_option_set(mi_option_decommit_delay, 0); }

void* operator new(std::size_t n) {
  count();
  return mi_new(n);
}
void* operator new[](std::size_t n) {
  count();
  return mi_new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  count();
  return mi_new_nothrow(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  count();
  return mi_new_nothrow(n);
}
void* operator new(std::size_t n, std::align_val_t al) {
  count();
  return mi_new_aligned(n, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t n, std::align_val_t al) {
  count();
  return mi_new_aligned(n, static_cast<std::size_t>(al));
}
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  count();
  return mi_new_aligned_nothrow(n, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  count();
  return mi_new_aligned_nothrow(n, static_cast<std::size_t>(al));
}

void operator delete(void* p) noexcept { mi_free(p); }
void operator delete[](void* p) noexcept { mi_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { mi_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { mi_free(p); }
void operator delete(void* p, std::size_t n) noexcept { mi_free_size(p, n); }
void operator delete[](void* p, std::size_t n) noexcept { mi_free_size(p, n); }
void operator delete(void* p, std::align_val_t al) noexcept { mi_free_aligned(p, static_cast<std::size_t>(al)); }
void operator delete[](void* p, std::align_val_t al) noexcept { mi_free_aligned(p, static_cast<std::size_t>(al)); }
void operator delete(void* p, std::size_t n, std::align_val_t al) noexcept {
  mi_free_size_aligned(p, n, static_cast<std::size_t>(al));
}
void operator delete[](void* p, std::size_t n, std::align_val_t al) noexcept {
  mi_free_size_aligned(p, n, static_cast<std::size_t>(al));
}
void operator delete(void* p, std::align_val_t al, const std::nothrow_t&) noexcept {
  mi_free_aligned(p, static_cast<std::size_t>(al));
}
void operator delete[](void* p, std::align_val_t al, const std::nothrow_t&) noexcept {
  mi_free_aligned(p, static_cast<std::size_t>(al));
}
