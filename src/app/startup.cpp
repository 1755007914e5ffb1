#include "app/startup.h"

#include <sys/stat.h>

#include <iostream>
#include <mutex>
#include <optional>

#include "async_runtime/runtime.h"
#include "core/argconfig/config_loader.h"
#include "core/gameworld/game_loop.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/termination.h"
#include "core/mapload/map_startup.h"
#include "core/scripts/context.h"
#include "modules/inventory/items_database.h"
#include "modules/network/server_info.h"
#include "entities/settings_check.h"
#include "server/create_game_world.h"
#include "server/map_load.h"
#include "server/world_modules.h"
#include "utils/log.h"
#include "utils/logging_setup.h"
#include "utils/map_hash.h"
#include "utils/panic.h"

namespace velmoran::app {

std::string default_map_name() { return std::string(kDefaultMapName); }

std::string settle_map_name(const CommandLine& command_line) {
  if (auto map = command_line.value("map")) return *map;
  return default_map_name();
}

std::optional<std::string> find_map_file(const std::string& map_name) {
  const std::string candidates[] = {"maps/" + map_name + "/map.tmx"};
  for (const auto& candidate : candidates) {
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0) return candidate;
  }
  return std::nullopt;
}

namespace {

// Where the relay offers this server, once the world set-up has the relay's
// peer key; nothing in host mode.
std::optional<mapload::RelayAddress> relay_address(core::gameworld::GameWorld& game) {
  std::lock_guard guard(game.world->lock);
  const auto* shared = game.world->world.try_fetch<modules::network::SharedServerInfo>();
  if (!shared || !shared->info || !shared->info->peer_key) return std::nullopt;
  return mapload::RelayAddress{shared->info->ip, shared->info->port, *shared->info->peer_key};
}

}  // namespace

int run_server(int argc, char** argv) {
  const CommandLine command_line = parse_process_command_line(argc, argv);

  // Without --stdout the log goes where the logging settings say; with it no
  // logger exists and every line is discarded.
  if (!command_line.present("stdout")) {
    const std::string logging_file = command_line.value("log_config").value_or(std::string(log::kDefaultLoggingFile));
    if (auto error = log::init_logging_from_file(logging_file)) panic(*error);
    install_panic_hook();
  }
  // Logging is set up, so the waiter can name the signal it receives; the
  // game loop acts on the request after its next tick.
  const core::gameworld::TerminationRequest termination;
  core::gameworld::start_termination_signal_waiter(termination);
  VLOG_INFO(kLogTarget, "Start server version: {}", kProgramVersion);
  VLOG_INFO(kLogTarget, "[STARTUP] Server started, load configuration..");

  std::optional<std::vector<std::string>> overrides;
  if (command_line.present("override")) overrides = command_line.values("override");
  auto config = load_configuration(overrides, command_line.value("config_dir"));
  if (!config) panic(config.error());

  print_settings(*config, std::cout);
  std::cout.flush();
  // The settings check reads item records; the items database is built from
  // the configuration just loaded rather than from the settings files again.
  modules::inventory::build_items_database_from(*config);
  if (auto error = entities::check_entity_settings(*config)) panic(*error);
  for (const std::string& warning : entities::entity_settings_warnings(*config)) VLOG_WARN(kLogTarget, "{}", warning);

  const std::string map_name = settle_map_name(command_line);

  // The script engine is built on this first use, with the server's script
  // functions; `import` reads the map's script folder.
  {
    core::scripts::ScriptContextCell& scripts = server::server_script_context();
    std::lock_guard guard(scripts.lock);
    core::scripts::set_script_module_folder(*scripts.context.engine, "maps/" + map_name + "/scripts/");
  }

  // Held for the whole run: the game loop never returns and ends the process
  // with exit(), so the runtime is never stopped while the server runs.
  RuntimeThread runtime = start_async_runtime();

  core::gameworld::GameWorld game =
      runtime.handle.block_on([&] { return server::create_game_world(std::move(*config), map_name, command_line); });
  game.termination = termination;

  const auto map_file = find_map_file(map_name);
  if (!map_file) panic("Can't find a map file.");
  const auto hash = map_hash(map_name);
  if (!hash) panic("Can't get map hash");
  VLOG_INFO(kLogTarget, "[STARTUP] Map {} ({}), hash {}", map_name, *map_file, *hash);
  {
    std::lock_guard guard(game.world->lock);
    game.world->world.insert_resource(core::gameworld::Map{map_name, *hash});
  }

  mapload::publish_map_archive(game, "maps/" + map_name, *hash, relay_address(game));
  server::load_map(game, *map_file, !command_line.present("nospawn"));
  server::await_background_start_up(game);

  core::gameworld::run_game_loop(game);
}

}  // namespace velmoran::app
