#pragma once
// The server's game mode, chosen once at start-up with --gamemode and read by
// every mode-dependent system. The number is the value clients receive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::core::gameworld {

enum class GameMode : std::uint8_t {
  Standard = 0,
  Trade = 1,
  Solo = 2,
  Pvp = 3,
  BattleRoyale = 4,
  Vizedivizi = 5,
  Mode036 = 6,
};

// World resource, inserted once while the world is created and never written
// afterwards.
struct GameModeResource {
  GameMode mode = GameMode::Standard;
};

// "standard", "trade", "solo", "pvp", "battleroyale", "vizedivizi" or
// "mode036" after full lower-casing ("BattleRoyale", "TRADE"); nothing for
// any other text ("battle_royale", "pvp ", "3").
std::optional<GameMode> parse_game_mode(std::string_view text);

// The mode's lower-case name, as the announcement carries it.
std::string_view game_mode_name(GameMode mode);

// The storage key of player data `key` in `mode`: "vizedivizi_<key>",
// "mode036_<key>", or `key` itself in the other modes, so those two modes
// never read or overwrite the others' records.
std::string game_mode_storage_prefix(std::string_view key, GameMode mode);

}  // namespace velmoran::core::gameworld
