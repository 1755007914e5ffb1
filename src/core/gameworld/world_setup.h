#pragma once
// The generic steps of the one-time world set-up, which the server's
// composition root runs in order around its own steps:
//   begin_game_world   configuration, network settings, status charts;
//   create_world       (create_world.h) the world with the modules' kinds,
//                      its first resources and the modules' start-up steps;
//   finish_game_world  the tick resources and the dispatcher over the
//                      modules' systems, set up on the world.
#include <cstddef>
#include <cstdint>
#include <span>

#include "charter/charter.h"
#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/gameworld/game_world.h"
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {

// `server.fps` as a signed 32-bit integer, 20 when absent or not an integer;
// fails for zero or a negative rate.
Expected<std::int32_t> read_server_fps(const Config& config);

// Every module's systems, for the dispatcher.
void register_module_systems(SystemRegistry& registry, std::span<const WorldModule> modules);

// A game world holding the configuration, the network settings (fails as
// read_network_config does) and new status charts; no world yet.
Expected<GameWorld> begin_game_world(Config config, const CommandLine& cmd, const PublicIpLookup& public_ip_lookup,
                                     charter::WallClock chart_clock = {});

// On a game world whose world is created: inserts TimeStep (from
// `server.fps`), the network settings, the configuration, the statistics and
// the chart resources; builds the dispatcher over the modules' systems and
// sets it up on the world; takes the modules' memory recorders and
// maintenance steps. Fails for a bad `server.fps` or a dispatcher that can't
// be built.
Expected<bool> finish_game_world(GameWorld& game, std::span<const WorldModule> modules,
                                 std::size_t worker_threads = 0);

}  // namespace velmoran::core::gameworld
