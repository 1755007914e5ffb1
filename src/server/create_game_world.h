#pragma once
// The one-time world set-up as the server runs it: network settings, status
// charts, the network step, the world with its modules' kinds, resources and
// start-up steps, and the dispatcher with every built system set up on it.
#include <cstddef>
#include <string>

#include "charter/charter.h"
#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/gameworld/game_world.h"
#include "server/world_modules.h"
#include "utils/expected.h"

namespace velmoran::server {

struct GameWorldOptions {
  PublicIpLookup public_ip_lookup = lookup_public_ip;
  std::size_t worker_threads = 0;
  charter::WallClock chart_clock;
  std::string group_directory = std::string(kGroupDirectory);
  std::string store_path = std::string(kStorePath);
  std::string chat_log_folder = std::string(kChatLogFolder);
  // Carries out the repository requests (the local store's execution).
  modules::authentication::RepositoryHandler repository_handler = modules::authentication::handle_repository_request;
};

// The set-up as a value or the start-up failure, for tests and tools.
Expected<core::gameworld::GameWorld> try_create_game_world(Config config, const std::string& map_name,
                                                           const CommandLine& cmd,
                                                           const GameWorldOptions& options = {});

// The set-up as start-up runs it: a failure stops the process with its message.
core::gameworld::GameWorld create_game_world(Config config, const std::string& map_name, const CommandLine& cmd);

// Waits for the start-up work that goes on beside the map load (the local
// store's first open, a key derivation) and stops the start-up with its
// error, as create_game_world does. Before the first tick.
void await_background_start_up(core::gameworld::GameWorld& game);

}  // namespace velmoran::server
