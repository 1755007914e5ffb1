#pragma once
// The server's game mode, chosen with --gamemode.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmoran::modules::gamemode {

enum class GameMode : std::uint32_t {
  Standard = 0,
  Trade = 1,
  Solo = 2,
  Pvp = 3,
  BattleRoyale = 4,
  Vizedivizi = 5,
  Mode036 = 6,
};

// World resource.
struct GameModeResource {
  GameMode mode = GameMode::Standard;
};

// Asks every fort spawner to spawn at once (the battle-royale reset raises
// it); item platforms that are counting down end their wait as well.
struct FortSpawnAllEvent {};

// "standard", "trade", "solo", "pvp", "battleroyale", "vizedivizi" or
// "mode036" in any case; nothing for any other text.
std::optional<GameMode> parse_game_mode(std::string_view text);

}  // namespace velmoran::modules::gamemode
