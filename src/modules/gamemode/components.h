#pragma once
// The server's game mode, chosen with --gamemode (defined in core), and the
// forced fort placement of a battle-royale round.
#include "core/gameworld/game_mode.h"

namespace velmoran::modules::gamemode {

using core::gameworld::game_mode_name;
using core::gameworld::game_mode_storage_prefix;
using core::gameworld::GameMode;
using core::gameworld::GameModeResource;
using core::gameworld::parse_game_mode;

// Asks every fort spawner to spawn at once (the battle-royale reset raises
// it); item platforms that are counting down end their wait as well.
struct FortSpawnAllEvent {};

}  // namespace velmoran::modules::gamemode
