#include <array>
#include <string>
#include <utility>

#include "modules/gamemode/components.h"
#include "utils/text.h"

namespace velmoran::modules::gamemode {

std::optional<GameMode> parse_game_mode(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, GameMode>, 7> kNames = {{
      {"standard", GameMode::Standard},
      {"trade", GameMode::Trade},
      {"solo", GameMode::Solo},
      {"pvp", GameMode::Pvp},
      {"battleroyale", GameMode::BattleRoyale},
      {"vizedivizi", GameMode::Vizedivizi},
      {"mode036", GameMode::Mode036},
  }};
  const std::string lower = to_lower_unicode(text);
  for (const auto& [name, mode] : kNames) {
    if (lower == name) return mode;
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::gamemode
