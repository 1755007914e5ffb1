#pragma once
// The one-time world set-up: network settings, status charts, the world with
// its resources, and the dispatcher with every built system set up on it.
#include <string>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/gameworld/create_world.h"
#include "core/gameworld/game_world.h"
#include "core/gameworld/system_registry.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {

// Every module's systems, for the dispatcher.
void register_module_systems(SystemRegistry& registry);

// `server.fps` as a signed 32-bit integer, 20 when absent or not an integer;
// fails for zero or a negative rate.
Expected<std::int32_t> read_server_fps(const Config& config);

struct GameWorldOptions {
  PublicIpLookup public_ip_lookup = lookup_public_ip;
  std::size_t worker_threads = 0;
  charter::WallClock chart_clock;
  std::string group_directory = std::string(kGroupDirectory);
};

// The set-up as a value or the start-up failure, for tests and tools.
Expected<GameWorld> try_create_game_world(Config config, const std::string& map_name, const CommandLine& cmd,
                                          const GameWorldOptions& options = {});

// The set-up as start-up runs it: a failure stops the process with its message.
GameWorld create_game_world(Config config, const std::string& map_name, const CommandLine& cmd);

}  // namespace velmoran::core::gameworld
