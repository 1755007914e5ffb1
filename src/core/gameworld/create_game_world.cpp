/*
 * Assembles a running game's state in dependency order: network settings and charts, then the
 * world, then the tick length and shared resources, and last the dispatcher, which is set up on
 * that world. A step that fails returns its error at once, so the caller receives either a
 * complete GameWorld or a message. The start-up entry point turns that message into a panic, while
 * the Expected variant hands it back.
 */
#include "core/gameworld/create_game_world.h"

#include <fmt/format.h>

#include <limits>

#include "core/gameworld/create_dispatcher.h"
#include "core/gameworld/create_world.h"
#include "core/gameworld/game_loop.h"
#include "modules/guid/module.h"
#include "modules/hierarchy/module.h"
#include "modules/id/entity_table.h"
#include "modules/id/module.h"
#include "modules/pathfinding/module.h"
#include "modules/physics/module.h"
#include "modules/spatial/module.h"
#include "modules/spatial/resources.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::core::gameworld {
namespace {

constexpr std::string_view kLogTarget = "velmoran::core::gameworld";

// Adds nothing when the world holds no SpatialHash, so the recorder can also run on a world
// without one.
void record_spatial_hash_stats(const ecs::World& world, MemoryStatistics& stats) {
  if (const auto* hash = world.try_fetch<modules::spatial::SpatialHash>()) record_spatial_memory_stats(*hash, stats);
}

void record_entity_table_stats(const ecs::World& world, MemoryStatistics& stats) {
  const auto* table = world.try_fetch<modules::id::EntityTable>();
  if (!table) return;
  // Both directions of the table are counted separately, so an entry present in only one map shows
  // up as a difference between the two numbers.
  stats.counts["entity_table:count"] = static_cast<std::int32_t>(table->entity_to_id.size());
  stats.counts["entity_table:rev_count"] = static_cast<std::int32_t>(table->id_to_entity.size());
}

}  // namespace

// The order of these calls does not set the run order: create_dispatcher walks the schedule rows
// and looks each system up by name. A module missing here does not fail start-up; its rows end up
// in the left-out list.
void register_module_systems(SystemRegistry& registry) {
  modules::id::register_systems(registry);
  modules::hierarchy::register_systems(registry);
  modules::guid::register_systems(registry);
  modules::physics::register_systems(registry);
  modules::spatial::register_systems(registry);
  modules::pathfinding::register_systems(registry);
}

Expected<std::int32_t> read_server_fps(const Config& config) {
  std::int32_t fps = kDefaultFps;
  // A value outside 32 bits is treated like an absent one: 3000000000 keeps the default instead of
  // failing.
  if (auto value = config.get_int("server.fps");
      value && *value >= std::numeric_limits<std::int32_t>::min() && *value <= std::numeric_limits<std::int32_t>::max()) {
    fps = static_cast<std::int32_t>(*value);
  }
  // Zero would make the step 1/0 and a negative rate a negative step, so these are refused rather
  // than replaced by the default.
  if (fps <= 0) return fail(fmt::format("server.fps must be a positive number of ticks per second, not {}", fps));
  return fps;
}

Expected<GameWorld> try_create_game_world(Config config, const std::string& map_name, const CommandLine& cmd,
                                          const GameWorldOptions& options) {
  GameWorld game;
  // The parameter is moved from here on; later steps must read game.config.
  game.config = std::move(config);

  auto network = read_network_config(cmd, game.config, options.public_ip_lookup);
  if (!network) return fail(network.error());
  game.network_config = std::move(network).value();
  game.charts = create_status_charts(options.chart_clock);

  VLOG_INFO(kLogTarget,
            "[STARTUP] Network set-up for map {} not built yet: no web server, relay link, server information or "
            "client links, so players can't connect",
            map_name);

  auto world = create_world(cmd, game.config, options.group_directory);
  if (!world) return fail(world.error());
  game.world = std::move(world).value();
  ecs::World& w = game.world->world;

  auto fps = read_server_fps(game.config);
  if (!fps) return fail(fps.error());
  // At 20 ticks per second the step is 1/20 = 0.05 seconds.
  const float step = 1.0f / static_cast<float>(*fps);
  w.insert_resource(TimeStep{step, step});

  w.insert_resource(game.network_config);
  w.insert_resource(game.config);
  // The dispatcher's skip callback fetches this resource to record 0 ns for a passed-over system,
  // so it must exist before the first tick.
  w.insert_resource(PerfStatistics{});
  w.insert_resource(FrameDropStatistics{});
  // The handles share one type while resources are fetched by type, so each chart needs its own
  // wrapper. The requests chart gets none and is reachable only through game.charts.
  w.insert_resource(NetworkCountsChart{game.charts.counts});
  w.insert_resource(NetworkSizesChart{game.charts.sizes});
  w.insert_resource(PerfChart{game.charts.performance});
  w.insert_resource(AuthChart{game.charts.auth});
  w.insert_resource(MemoryChart{game.charts.memory});
  w.insert_resource(NetworkPlayerChart{game.charts.players});

  SystemRegistry registry;
  register_module_systems(registry);
  auto built = create_dispatcher(game.config, registry, system_schedule(), options.worker_threads);
  if (!built) return fail(built.error());
  game.dispatcher = std::move(built->dispatcher);
  // Runs after the inserts above, so that a system's set-up can find those resources.
  game.dispatcher.setup(w);

  game.memory_recorders.push_back(record_spatial_hash_stats);
  game.memory_recorders.push_back(record_entity_table_stats);
  game.start_time = std::chrono::system_clock::now();
  // An absent or unreadable flag counts as false. The dispatcher is already built by now, with
  // options.worker_threads, so this value does not affect its thread count.
  game.multithreaded = game.config.get_bool("server.multithreaded").value_or(false);
  return game;
}

GameWorld create_game_world(Config config, const std::string& map_name, const CommandLine& cmd) {
  auto game = try_create_game_world(std::move(config), map_name, cmd);
  if (!game) panic(game.error());
  return std::move(game).value();
}

}  // namespace velmoran::core::gameworld
