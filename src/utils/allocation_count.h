#pragma once
// The process's count of heap allocations, for the status endpoints and the
// benchmarks. A program counts when it is linked with the counting operator
// new (the object library velmoran_counting_new, built where the server's
// allocator mimalloc is: not in sanitizer or fuzz builds): every call of the
// global operator new, in each of its forms (single and array, aligned,
// nothrow), on any thread, adds one. Memory that C libraries take with malloc
// directly is not counted, nor are frees.
// The same object library also lets a program ask the allocator to give its
// free memory back promptly (`release_free_memory_promptly`).
#include <cstdint>
#include <optional>

namespace velmoran::utils {

// The allocations counted since the process started; nothing when the
// program does not count them.
std::optional<std::uint64_t> allocations_since_start();
// The allocations the calling thread has made since it started; nothing when
// the program does not count them.
std::optional<std::uint64_t> allocations_on_this_thread();

// Has the allocator hand its free pages back to the system as soon as they
// are free, rather than after a delay that runs only when later allocations
// happen to pass by: the start-up's peak is about twice what a running
// server holds, and an idle server kept much of the difference resident.
// Called first thing in main; does nothing in a program without the
// counting operator new.
void release_free_memory_promptly();

}  // namespace velmoran::utils
