// One tick of the team systems on one core: 1,000 connected players in 200
// teams of five, each with two navigation points, no requests pending, and
// the navigation interval 0 (every tick sends every team's map). Measured:
// team_management (the request passes over every player, the notices, the
// team component of every player) and then team_navigation (200 frames);
// the broadcast list and the shared frames are emptied outside the timed
// region, as the send pass would. A second case adds one renamed member per
// team per tick (a leave and a join to each of its five members). Figures are
// per tick; the counters give each system's mean time in microseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/teams/components.h"
#include "modules/teams/systems/team_management.h"
#include "modules/teams/systems/team_navigation.h"
#include "modules/transform/components.h"

namespace {

using namespace velmoran;
using modules::network::NetworkComponent;
using modules::teams::TeamManagementSystem;
using modules::teams::TeamNavigationSystem;

constexpr int kPlayers = 1000;
constexpr int kTeamSize = 5;

struct TeamsWorld {
  TeamsWorld() : navigation(Config::from_json_text(R"({"teamnavigation": {"interval": 0.0}})").value()) {
    ecs::ensure_access<TeamManagementSystem>(world);
    ecs::ensure_access<TeamNavigationSystem>(world);
    management.setup(world);
    navigation.setup(world);
    auto& table = world.fetch_mut<modules::id::EntityTable>();
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      const auto id = static_cast<std::uint64_t>(1000 + i);
      world.insert(e, NetworkComponent{});
      modules::teams::NameComponent name;
      name.name = {"player" + std::to_string(i), true, false};
      world.insert(e, std::move(name));
      world.insert(e, modules::id::IdComponent{id});
      world.insert(e, modules::teams::TeamComponent{});
      world.insert(e, TransformComponent(Vec2{static_cast<float>(i % 500) * 1.7f, static_cast<float>(i / 500) * 3.1f}, 0.0f));
      world.insert(e, entities::EntityTypeComponent{entities::EntityType::Player});
      world.insert(e, modules::accounts::AppearanceComponent{});
      modules::id::register_in_entity_table(table, id, e);
      players.push_back(e);
    }
    world.maintain();
    auto& manager = world.fetch_mut<modules::teams::TeamManager>();
    for (int i = 0; i < kPlayers; i += kTeamSize) {
      const auto admin = static_cast<std::uint64_t>(1000 + i);
      const auto team = *manager.create_team("team" + std::to_string(i / kTeamSize), admin);
      for (int k = 1; k < kTeamSize; ++k) {
        manager.add_join_request(team, admin + static_cast<std::uint64_t>(k));
        manager.approve_join_request(manager.join_requests.back().id, admin);
      }
      manager.add_navigation_point(10, 20, "camp", admin, 5);
      manager.add_navigation_point(-30, 40, "ore", admin, 5);
    }
    tick();  // the notices of the set-up and every team component's first values
    drain();
  }

  void tick() {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = 0.05;
    time.total += 0.05;
    management.run(world);
    navigation.run(world);
  }

  // What replication and the send pass do after the tick.
  void drain() {
    ecs::join(world.write<NetworkComponent>()).each([](NetworkComponent& network) {
      network.outgoing.clear();
      network.shared_outgoing.clear();
    });
    ecs::join(world.write<modules::teams::NameComponent>()).each([](modules::teams::NameComponent& n) {
      n.name.dirty = false;
    });
    world.fetch_mut<modules::network::SharedFrames>().bytes.clear();
    world.fetch_mut<modules::network::NetworkBroadcastQueue>().items.clear();
  }

  ecs::World world;
  TeamManagementSystem management;
  TeamNavigationSystem navigation;
  std::vector<ecs::Entity> players;
};

struct Totals {
  double management_ns = 0;
  double navigation_ns = 0;
  double broadcasts = 0;
  double shared_frames = 0;

  void add(TeamsWorld& w) {
    const auto& records = w.world.fetch<core::gameworld::PerfStatistics>().records;
    management_ns += static_cast<double>(records.at(TeamManagementSystem::timer_name).elapsed_ns);
    navigation_ns += static_cast<double>(records.at(TeamNavigationSystem::timer_name).elapsed_ns);
    broadcasts += static_cast<double>(w.world.fetch<modules::network::NetworkBroadcastQueue>().items.size());
    ecs::join(w.world.read<NetworkComponent>()).each([&](const NetworkComponent& network) {
      shared_frames += static_cast<double>(network.shared_outgoing.size());
    });
  }

  // Per tick: each system's time, the team frames queued and the notices
  // queued to members.
  void report(benchmark::State& state) const {
    const double runs = static_cast<double>(state.iterations());
    state.counters["management_us"] = management_ns / runs / 1000.0;
    state.counters["navigation_us"] = navigation_ns / runs / 1000.0;
    state.counters["team_frames"] = broadcasts / runs;
    state.counters["member_notices"] = shared_frames / runs;
  }
};

void BM_TeamSystemsQuietTick(benchmark::State& state) {
  TeamsWorld w;
  Totals totals;
  for (auto _ : state) {
    w.tick();
    state.PauseTiming();
    totals.add(w);
    w.drain();
    state.ResumeTiming();
  }
  totals.report(state);
}
BENCHMARK(BM_TeamSystemsQuietTick)->Unit(benchmark::kMicrosecond);

void BM_TeamSystemsOneRenamePerTeam(benchmark::State& state) {
  TeamsWorld w;
  Totals totals;
  std::size_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (std::size_t t = 0; t < w.players.size(); t += kTeamSize) {
      const ecs::Entity renamed = w.players[t + round % kTeamSize];
      w.world.get_mut<modules::teams::NameComponent>(renamed)->name.set("renamed" + std::to_string(round));
    }
    state.ResumeTiming();
    w.tick();
    state.PauseTiming();
    totals.add(w);
    w.drain();
    state.ResumeTiming();
  }
  totals.report(state);
}
BENCHMARK(BM_TeamSystemsOneRenamePerTeam)->Unit(benchmark::kMicrosecond);

}  // namespace
