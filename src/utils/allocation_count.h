#pragma once
// The process's count of heap allocations, for the status endpoints and the
// benchmarks. A program counts when it is linked with the counting operator
// new (the object library velmoran_counting_new, built where the server's
// allocator mimalloc is: not in sanitizer or fuzz builds): every call of the
// global operator new, in each of its forms (single and array, aligned,
// nothrow), on any thread, adds one. Memory that C libraries take with malloc
// directly is not counted, nor are frees.
#include <cstdint>
#include <optional>

namespace velmoran::utils {

// The allocations counted since the process started; nothing when the
// program does not count them.
std::optional<std::uint64_t> allocations_since_start();

}  // namespace velmoran::utils
