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

// On a cache line of its own: the ticks of other threads write next to nothing.
struct alignas(64) Counter {
  std::atomic<std::uint64_t> value{0};
};
constinit Counter g_allocations;

inline void count() { g_allocations.value.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

extern "C" std::uint64_t velmoran_counted_allocations() { return g_allocations.value.load(std::memory_order_relaxed); }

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
