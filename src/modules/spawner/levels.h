#pragma once
// The level a spawned entity gets: one of the spawner's levels, drawn by the
// weights of its level chances.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmoran::modules::spawner {

// What keeps a level from being drawn, or nothing when one can be (both lists
// empty count as "no levels", which is sound): weights without levels to
// match, more weights than levels, or weights that add up to 0.
std::optional<std::string> level_lists_fault(std::span<const std::uint32_t> level,
                                             std::span<const std::uint32_t> level_chances);

// levels[i] with the chance level_chances[i] / (sum of the chances), from the
// thread's random generator; the sum is taken in 64 bits. None when the lists
// cannot be drawn from (see level_lists_fault).
std::optional<std::uint32_t> draw_level(std::span<const std::uint32_t> level,
                                        std::span<const std::uint32_t> level_chances);

}  // namespace velmoran::modules::spawner
