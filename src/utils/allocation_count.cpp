#include "utils/allocation_count.h"

// Defined by the counting operator new when the program is linked with it; a
// weak reference, so that a program without it links and reads as not counting.
extern "C" std::uint64_t velmoran_counted_allocations() __attribute__((weak));
extern "C" std::uint64_t velmoran_thread_allocations() __attribute__((weak));
extern "C" void velmoran_release_free_memory() __attribute__((weak));

namespace velmoran::utils {

std::optional<std::uint64_t> allocations_since_start() {
  if (velmoran_counted_allocations == nullptr) return std::nullopt;
  return velmoran_counted_allocations();
}

std::optional<std::uint64_t> allocations_on_this_thread() {
  if (velmoran_thread_allocations == nullptr) return std::nullopt;
  return velmoran_thread_allocations();
}

void release_free_memory_promptly() {
  if (velmoran_release_free_memory != nullptr) velmoran_release_free_memory();
}

}  // namespace velmoran::utils
