#include "core/gameworld/game_mode.h"

#include <array>
#include <string>

#include "utils/text.h"

namespace velmoran::core::gameworld {
namespace {

constexpr std::array<std::string_view, 7> kNames = {"standard",     "trade",      "solo",   "pvp",
                                                    "battleroyale", "vizedivizi", "mode036"};

}  // namespace

std::optional<GameMode> parse_game_mode(std::string_view text) {
  const std::string lower = to_lower_unicode(text);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (lower == kNames[i]) return static_cast<GameMode>(i);
  }
  return std::nullopt;
}

std::string game_mode_storage_prefix(std::string_view key, GameMode mode) {
  return velmoran::game_mode_storage_prefix(key, static_cast<std::uint32_t>(mode));
}

std::string_view game_mode_name(GameMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  return index < kNames.size() ? kNames[index] : kNames[0];
}

}  // namespace velmoran::core::gameworld
