#include "core/gameworld/world_setup.h"

#include <fmt/format.h>

#include <chrono>
#include <limits>

#include "core/gameworld/create_dispatcher.h"

namespace velmoran::core::gameworld {

Expected<std::int32_t> read_server_fps(const Config& config) {
  std::int32_t fps = kDefaultFps;
  if (auto value = config.get_int("server.fps");
      value && *value >= std::numeric_limits<std::int32_t>::min() && *value <= std::numeric_limits<std::int32_t>::max()) {
    fps = static_cast<std::int32_t>(*value);
  }
  if (fps <= 0) return fail(fmt::format("server.fps must be a positive number of ticks per second, not {}", fps));
  return fps;
}

void register_module_systems(SystemRegistry& registry, std::span<const WorldModule> modules) {
  for (const WorldModule& module : modules) {
    if (module.register_systems) module.register_systems(registry);
  }
}

Expected<GameWorld> begin_game_world(Config config, const CommandLine& cmd, const PublicIpLookup& public_ip_lookup,
                                     charter::WallClock chart_clock) {
  GameWorld game;
  game.config = std::move(config);
  auto network = read_network_config(cmd, game.config, public_ip_lookup);
  if (!network) return fail(network.error());
  game.network_config = std::move(network).value();
  game.charts = create_status_charts(chart_clock);
  return game;
}

Expected<bool> finish_game_world(GameWorld& game, std::span<const WorldModule> modules, std::size_t worker_threads) {
  ecs::World& w = game.world->world;

  auto fps = read_server_fps(game.config);
  if (!fps) return fail(fps.error());
  const float step = 1.0f / static_cast<float>(*fps);
  w.insert_resource(TimeStep{step, step});

  w.insert_resource(game.network_config);
  w.insert_resource(game.config);
  w.insert_resource(PerfStatistics{});
  w.insert_resource(FrameDropStatistics{});
  w.insert_resource(NetworkCountsChart{game.charts.counts});
  w.insert_resource(NetworkSizesChart{game.charts.sizes});
  w.insert_resource(PerfChart{game.charts.performance});
  w.insert_resource(AuthChart{game.charts.auth});
  w.insert_resource(MemoryChart{game.charts.memory});
  w.insert_resource(NetworkPlayerChart{game.charts.players});

  SystemRegistry registry;
  register_module_systems(registry, modules);
  auto built = create_dispatcher(game.config, registry, system_schedule(), worker_threads);
  if (!built) return fail(built.error());
  game.dispatcher = std::move(built->dispatcher);
  game.dispatcher.setup(w);

  for (const WorldModule& module : modules) {
    if (module.record_memory) game.memory_recorders.push_back(module.record_memory);
    if (module.after_maintain) game.after_maintain.push_back(module.after_maintain);
  }
  game.start_time = std::chrono::system_clock::now();
  game.multithreaded = game.config.get_bool("server.multithreaded").value_or(false);
  return true;
}

}  // namespace velmoran::core::gameworld
