/*
 * Checks a spawner's level lists and draws from them. The check words the reason for a message,
 * while the draw returns none for lists it cannot use, so it does not depend on the check having
 * run.
 */
#include "modules/spawner/levels.h"

#include <vector>

#include "utils/random.h"

namespace velmoran::modules::spawner {

std::optional<std::string> level_lists_fault(std::span<const std::uint32_t> level,
                                             std::span<const std::uint32_t> level_chances) {
  if (level.empty() && level_chances.empty()) return std::nullopt;
  if (level_chances.empty()) return std::string("levels without level chances: no level can be drawn");
  if (level_chances.size() > level.size()) {
    return std::to_string(level_chances.size()) + " level chances for " + std::to_string(level.size()) +
           " levels: every chance needs its level";
  }
  // Summed in 64 bits because two chances of 2147483648 would wrap to 0 in 32 bits and look
  // undrawable.
  std::uint64_t sum = 0;
  for (const std::uint32_t chance : level_chances) sum += chance;
  if (sum == 0) return std::string("the level chances add up to 0: no level can be drawn");
  return std::nullopt;
}

std::optional<std::uint32_t> draw_level(std::span<const std::uint32_t> level,
                                        std::span<const std::uint32_t> level_chances) {
  // Fewer chances than levels is allowed: with levels 1, 2, 3 and chances 75, 25, level 3 is never
  // drawn.
  if (level_chances.empty() || level_chances.size() > level.size()) return std::nullopt;
  const std::vector<std::uint64_t> weights(level_chances.begin(), level_chances.end());
  const auto index = random::weighted_choice(weights);
  if (!index) return std::nullopt;
  return level[*index];
}

}  // namespace velmoran::modules::spawner
