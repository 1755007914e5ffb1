// One replication tick on one core: a world of 20,000 entities over the whole
// map, clients whose view holds about 200 of them, and 20% of all entities
// changing one value per tick (rotation or health). Measured: the whole run
// of the replication system (private data, view lists, replication with the
// encoding of every frame, cleanup); the queues are emptied outside the timed
// region as the send pass would. Figures are per tick (one iteration); the
// counters give each phase's mean time in microseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/culling/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/replication/systems/replication.h"
#include "modules/spatial/resources.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace {

using namespace velmoran;
using modules::network::NetworkComponent;

constexpr int kEntities = 20000;
constexpr float kMapSide = 1000.0f;  // the hash covers 50 x 50 cells of 20
// A 60-unit viewport reads 5 x 5 cells around the client: about 200 entities
// at this density, all inside the rectangle widened by the default margin.
constexpr float kViewport = 60.0f;
constexpr double kChangedShare = 0.2;

const char* const kPhases[] = {"ReplicationSystem_PrivateData", "ReplicationSystem_BuildLists",
                               "ReplicationSystem_Replication", "ReplicationSystem_Cleanup"};

struct ReplicationWorld {
  explicit ReplicationWorld(int clients) : system(Config{}) {
    world.register_component<TransformComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(core::gameworld::Time{0.05, 0.0});
    world.insert_resource(modules::network::NetworkCodec{});
    world.insert_resource(modules::network::SharedFrames{});
    world.insert_resource(modules::id::EntityTable{});
    world.insert_resource(modules::teams::TeamManager{});
    world.insert_resource(modules::culling::CullingVisibleEntities{});
    world.insert_resource(modules::spatial::make_game_spatial_hash());
    system.setup(world);

    std::uniform_real_distribution<float> anywhere(1.0f, kMapSide - 1.0f);
    auto& table = world.fetch_mut<modules::id::EntityTable>();
    auto& hash = world.fetch_mut<modules::spatial::SpatialHash>();
    for (int i = 0; i < kEntities; ++i) {
      const ecs::Entity e = world.create_entity();
      const Vec2 at{anywhere(random), anywhere(random)};
      world.insert(e, TransformComponent(at, 0.0f));
      modules::health::HealthComponent health;
      health.health.value = 50.0f;
      health.max_health.value = 50.0f;
      world.insert(e, health);
      world.insert(e, entities::EntityTypeComponent{static_cast<entities::EntityType>(40)});
      world.insert(e, modules::id::IdComponent{static_cast<std::uint64_t>(i + 1)});
      modules::id::register_in_entity_table(table, static_cast<std::uint64_t>(i + 1), e);
      hash.insert(e, at);
      all.push_back(e);
    }
    // The clients are players of the world: some of its entities.
    for (int c = 0; c < clients; ++c) {
      NetworkComponent network;
      network.viewport = {kViewport, kViewport};
      world.insert(all[static_cast<std::size_t>(c) * (kEntities / clients)], std::move(network));
    }
    world.maintain();  // the new entities join the world
    tick();            // every client's first view: the adds
    drain();
  }

  void change_some() {
    std::bernoulli_distribution changes(kChangedShare);
    auto& transforms = world.write<TransformComponent>();
    auto& healths = world.write<modules::health::HealthComponent>();
    transforms.set_emit_modified(false);
    for (const ecs::Entity e : all) {
      if (!changes(random)) continue;
      if (e.index % 2 == 0) {
        auto* t = transforms.get_mut(e);
        t->rotation.set(t->rotation.value + 0.1f);
      } else {
        auto* h = healths.get_mut(e);
        h->health.set(h->health.value - 0.5f);
      }
    }
    transforms.set_emit_modified(true);
  }

  void tick() { system.run(world); }

  // What the send pass does to the queues after sending them.
  void drain() {
    ecs::join(world.write<NetworkComponent>()).each([](NetworkComponent& network) {
      network.outgoing.clear();
      network.shared_outgoing.clear();
    });
    world.fetch_mut<modules::network::SharedFrames>().bytes.clear();
  }

  std::mt19937 random{7};
  ecs::World world;
  modules::replication::ReplicationSystem system;
  std::vector<ecs::Entity> all;
};

void replication_tick(benchmark::State& state) {
  ReplicationWorld w(static_cast<int>(state.range(0)));
  double phase_ns[4] = {};
  double frames = 0;
  double shared_bytes = 0;
  double seen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.change_some();
    state.ResumeTiming();
    w.tick();
    state.PauseTiming();
    const auto& records = w.world.fetch<core::gameworld::PerfStatistics>().records;
    for (int p = 0; p < 4; ++p) phase_ns[p] += static_cast<double>(records.at(kPhases[p]).elapsed_ns);
    ecs::join(w.world.read<NetworkComponent>()).each([&](const NetworkComponent& network) {
      frames += static_cast<double>(network.shared_outgoing.size());
      seen += static_cast<double>(network.in_view.size());
    });
    shared_bytes += static_cast<double>(w.world.fetch<modules::network::SharedFrames>().bytes.size());
    w.drain();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["private_us"] = phase_ns[0] / n / 1e3;
  state.counters["view_lists_us"] = phase_ns[1] / n / 1e3;
  state.counters["replication_us"] = phase_ns[2] / n / 1e3;
  state.counters["cleanup_us"] = phase_ns[3] / n / 1e3;
  state.counters["seen_per_client"] = seen / n / static_cast<double>(state.range(0));
  state.counters["frames_queued"] = frames / n;
  state.counters["encoded_bytes"] = shared_bytes / n;
}
BENCHMARK(replication_tick)->Arg(25)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
