#include "server/create_game_world.h"

#include "server/map_load.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/gameworld/create_world.h"
#include "core/gameworld/world_setup.h"
#include "core/scripts/calls.h"
#include "core/scripts/context.h"
#include "modules/authentication/components.h"
#include "modules/authentication/systems/auth.h"
#include "modules/metricset/components.h"
#include "modules/network/server_info/links.h"
#include "modules/network/server_info/settings.h"
#include "modules/network/startup_content.h"
#include "modules/webcommands/components.h"
#include "server/network_setup.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::server {
namespace {

// The world set-up's lines keep the target of the world set-up they describe.
constexpr std::string_view kLogTarget = "velmoran::core::gameworld";

// The links on which players reach this server directly, for the operator.
void log_direct_links(const modules::network::ServerInfo& info, std::string_view client_site) {
  VLOG_WARN(kLogTarget, ">>>>> DIRECT LINKS TO PLAY <<<<<");
  VLOG_WARN(kLogTarget, "Stable client: {}", modules::network::stable_client_link("", client_site, info));
  if (auto secure = modules::network::secure_client_link("", client_site, info)) {
    VLOG_WARN(kLogTarget, "Secure stable: {}", *secure);
  }
}

}  // namespace

Expected<core::gameworld::GameWorld> try_create_game_world(Config config, const std::string& map_name,
                                                           const CommandLine& cmd, const GameWorldOptions& options) {
  auto game = core::gameworld::begin_game_world(std::move(config), cmd, options.public_ip_lookup, options.chart_clock);
  if (!game) return fail(game.error());

  // The network step: in host mode the channels of client links, the server
  // information and the web server with the WebSocket endpoint; in relay mode
  // the relay link, through which every client arrives.
  // One metric set, refreshed by the world and read by the web server.
  const auto metric_set = modules::metricset::new_metric_set();
  std::optional<NetworkSetup> network;
  auto started = game->network_config.network_mode == NetworkMode::Host
                     ? start_host_network(game->config, game->network_config, game->charts, metric_set)
                     : start_relay_network(game->config, game->network_config);
  if (!started) return fail(started.error());
  network = std::move(started).value();
  log_direct_links(*network->server_info, modules::network::read_client_site(game->config));

  const std::vector<core::gameworld::WorldModule> modules =
      world_modules(options.group_directory, options.store_path, metric_set, options.chat_log_folder,
                    options.repository_handler);
  auto world = core::gameworld::create_world(cmd, game->config, modules);
  if (!world) return fail(world.error());
  game->world = std::move(world).value();
  // Scripts compiled from now on reach this world through their engine
  // handle, and the game loop runs their queued calls after each dispatch.
  core::scripts::ScriptContextCell& scripts = server_script_context();
  {
    std::lock_guard guard(scripts.lock);
    core::scripts::install_world(scripts.context, game->world);
  }
  game->world->world.insert_resource(core::scripts::ScriptContextRef{&scripts});
  // How a placed map group (spawn_group) becomes entities.
  game->script_calls = std::make_unique<core::scripts::ScriptCalls>(scripts);
  // The connection system signals the game loop through a copy of the
  // game world's shutdown notice when the channel of new clients closes.
  game->world->world.insert_resource(game->shutdown);
  // The content files every client receives are read and compressed now, so
  // a missing file stops the start-up rather than a running server.
  auto content = modules::network::load_startup_content(game->world->world.fetch<ConfigDir>().path);
  if (!content) return fail(content.error());
  game->world->world.insert_resource(std::move(content).value());
  if (network) {
    ecs::World& w = game->world->world;
    w.insert_resource(modules::network::NewConnectionChannel{std::move(network->new_connections)});
    w.insert_resource(modules::network::SharedServerInfo{std::move(network->server_info)});
    // Taken over by the authentication system when the dispatcher is built.
    w.insert_resource(modules::authentication::AuthPostChannel{std::move(network->auth_posts)});
    // Taken over by the web command system when the dispatcher is built.
    w.insert_resource(modules::webcommands::WebCommandChannel{std::move(network->web_commands)});
    // The web state (or the relay link) holds the only sender of new
    // connections; the world keeps none of it, so when the web server or the
    // link ends the channel closes and the connection system shuts the game down.
    network->web_state.reset();
  }

  auto finished = core::gameworld::finish_game_world(*game, modules, options.worker_threads);
  if (!finished) return fail(finished.error());
  return game;
}

core::gameworld::GameWorld create_game_world(Config config, const std::string& map_name, const CommandLine& cmd) {
  auto game = try_create_game_world(std::move(config), map_name, cmd);
  if (!game) panic(game.error());
  return std::move(game).value();
}

void await_background_start_up(core::gameworld::GameWorld& game) {
  // Waited for outside the world lock, which the web server's threads may take meanwhile.
  std::optional<modules::authentication::RepositoryStoreOpening> opening;
  {
    std::lock_guard guard(game.world->lock);
    if (const auto* found = game.world->world.try_fetch<modules::authentication::RepositoryStoreOpening>()) {
      opening = *found;
    }
  }
  if (!opening) return;
  if (auto error = modules::authentication::await_repository_store(*opening)) panic(*error);
}

}  // namespace velmoran::server
