// The count of heap allocations: every form of the global operator new adds
// exactly one, the memory is the allocator's as before (aligned as asked,
// freed by the matching delete), each thread's own count moves only with its
// own allocations, and a program built without the counting operator new says
// it does not count rather than reporting zero.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "utils/allocation_count.h"

namespace velmoran::utils {
namespace allocation_count_test_cases {

struct alignas(128) Wide {
  char bytes[256];
};

struct Form {
  const char* name;
  std::function<void()> allocate_once;
};

// Each allocates exactly once and frees what it allocated.
std::vector<Form> forms() {
  return {
      {"new", [] { delete new int(1); }},
      {"new[]", [] { delete[] new int[16]; }},
      {"nothrow new", [] { delete new (std::nothrow) int(2); }},
      {"nothrow new[]", [] { delete[] new (std::nothrow) int[16]; }},
      {"aligned new",
       [] {
         auto* wide = new Wide;
         EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % alignof(Wide), 0u);
         delete wide;
       }},
      {"aligned new[]", [] { delete[] new Wide[3]; }},
      {"aligned nothrow new",
       [] {
         auto* wide = new (std::nothrow) Wide;
         EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % alignof(Wide), 0u);
         ::operator delete(wide, std::align_val_t{alignof(Wide)}, std::nothrow);
       }},
      {"a long string", [] { std::string text(200, 'x'); }},
      {"a reserved vector", [] { std::vector<double>().reserve(64); }},
      {"a shared_ptr", [] { (void)std::make_shared<std::string>("shared"); }},
  };
}

// Each form moves the count by exactly one.
void expect_each_form_counts_once(std::optional<std::uint64_t> (*count)()) {
  ASSERT_TRUE(count().has_value());
  for (const Form& form : forms()) {
    const std::uint64_t before = *count();
    form.allocate_once();
    EXPECT_EQ(*count() - before, 1u) << form.name;
  }
}

TEST(AllocationCount, EveryFormOfOperatorNewCountsOnce) {
#ifdef VELMORAN_COUNTS_ALLOCATIONS
  ASSERT_NO_FATAL_FAILURE(expect_each_form_counts_once(&allocations_since_start));
  // Nothing else moves the count: reading it allocates nothing.
  const std::uint64_t a = *allocations_since_start();
  EXPECT_EQ(*allocations_since_start(), a);
#else
  EXPECT_FALSE(allocations_since_start().has_value()) << "built without the counting operator new";
  for (const Form& form : forms()) form.allocate_once();
#endif
}

TEST(AllocationCount, AThreadsOwnCountMovesOnlyWithItsAllocations) {
#ifdef VELMORAN_COUNTS_ALLOCATIONS
  ASSERT_NO_FATAL_FAILURE(expect_each_form_counts_once(&allocations_on_this_thread));
  // Another thread allocates once this one has read its counts (starting the
  // thread allocates here, so it waits for the go).
  std::atomic<bool> go{false};
  std::uint64_t other_thread = 0;
  std::thread other([&] {
    while (!go.load()) std::this_thread::yield();
    const std::uint64_t start = *allocations_on_this_thread();
    for (int i = 0; i < 100; ++i) delete new int(i);
    other_thread = *allocations_on_this_thread() - start;
  });
  const std::uint64_t mine = *allocations_on_this_thread();
  const std::uint64_t all = *allocations_since_start();
  go.store(true);
  other.join();
  EXPECT_EQ(other_thread, 100u);
  EXPECT_EQ(*allocations_on_this_thread(), mine);
  EXPECT_GE(*allocations_since_start() - all, 100u);
#else
  EXPECT_FALSE(allocations_on_this_thread().has_value()) << "built without the counting operator new";
#endif
}

}  // namespace allocation_count_test_cases
}  // namespace velmoran::utils
