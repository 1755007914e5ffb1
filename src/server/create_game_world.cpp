#include "server/create_game_world.h"

#include <vector>

#include "core/gameworld/create_world.h"
#include "core/gameworld/world_setup.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::server {
namespace {

// The world set-up's lines keep the target of the world set-up they describe.
constexpr std::string_view kLogTarget = "velmoran::core::gameworld";

}  // namespace

Expected<core::gameworld::GameWorld> try_create_game_world(Config config, const std::string& map_name,
                                                           const CommandLine& cmd, const GameWorldOptions& options) {
  auto game = core::gameworld::begin_game_world(std::move(config), cmd, options.public_ip_lookup, options.chart_clock);
  if (!game) return fail(game.error());

  // The network step: the web server, the relay link, the server information
  // and the channels of client links are set up here.
  VLOG_INFO(kLogTarget,
            "[STARTUP] Network set-up for map {} not built yet: no web server, relay link, server information or "
            "client links, so players can't connect",
            map_name);

  const std::vector<core::gameworld::WorldModule> modules = world_modules(options.group_directory);
  auto world = core::gameworld::create_world(cmd, game->config, modules);
  if (!world) return fail(world.error());
  game->world = std::move(world).value();

  auto finished = core::gameworld::finish_game_world(*game, modules, options.worker_threads);
  if (!finished) return fail(finished.error());
  return game;
}

core::gameworld::GameWorld create_game_world(Config config, const std::string& map_name, const CommandLine& cmd) {
  auto game = try_create_game_world(std::move(config), map_name, cmd);
  if (!game) panic(game.error());
  return std::move(game).value();
}

}  // namespace velmoran::server
