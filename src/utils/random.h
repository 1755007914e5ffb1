#pragma once
// Game randomness: every chance test and weighted choice draws from the
// running thread's generator. Each thread starts with its own generator seeded
// from the operating system; tests and benchmarks seed it to replay a run.
#include <cstdint>
#include <optional>
#include <random>
#include <span>

namespace velmoran::random {

// 32 uniform bits per call.
using Generator = std::mt19937;

// The running thread's generator.
Generator& thread_generator();

// Reseeds the running thread's generator (tests, benchmarks, replays).
void seed_thread_generator(std::uint32_t seed);

// One 32-bit value u mapped to (u >> 8) x 2^-24: a number in [0, 1) with 24
// bits of resolution. A chance p succeeds when the draw is below p, so 0
// never succeeds and 1 always does.
double uniform_draw();

// A uniform integer in [0, total); total must be above 0.
std::uint64_t uniform_below(std::uint64_t total);

// The weighted choice: a uniform integer in [0, sum of weights) picks the
// first entry whose running sum ends above it. Sums are 64-bit. None when the
// list is empty or every weight is 0.
std::optional<std::size_t> weighted_choice(std::span<const std::uint64_t> weights);

}  // namespace velmoran::random
