#include "utils/random.h"

namespace velmoran::random {

Generator& thread_generator() {
  thread_local Generator generator{std::random_device{}()};
  return generator;
}

void seed_thread_generator(std::uint32_t seed) { thread_generator().seed(seed); }

double uniform_draw() {
  const std::uint32_t u = static_cast<std::uint32_t>(thread_generator()());
  return static_cast<double>(u >> 8) * (1.0 / 16777216.0);
}

std::uint64_t uniform_below(std::uint64_t total) {
  std::uniform_int_distribution<std::uint64_t> pick(0, total - 1);
  return pick(thread_generator());
}

std::optional<std::size_t> weighted_choice(std::span<const std::uint64_t> weights) {
  std::uint64_t total = 0;
  for (const std::uint64_t weight : weights) total += weight;
  if (total == 0) return std::nullopt;
  const std::uint64_t point = uniform_below(total);
  std::uint64_t running = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    if (running > point) return i;
  }
  return std::nullopt;  // unreachable: the last running sum is the total
}

}  // namespace velmoran::random
