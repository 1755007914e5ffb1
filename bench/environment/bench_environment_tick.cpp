// One tick of the environment's per-tick systems on one core, on a world of
// 20,000 lying items that expire and 1,000 players, a tenth of them outside
// the map's borders. Measured: `lifetime` (every item counts down; about 33
// a tick run out, are announced to their viewers or deleted) and `borders`
// (every player tested, those outside hit on their timeout). Replacing the
// deleted items so that every tick starts from 20,000, and emptying the
// broadcast queue and the damage list, happen outside the timed region.
//
// The same world is where the other per-tick device systems (boost pads,
// portals, automatic doors) join the measure; the sum of the timed systems
// is the figure to hold under 0.5 ms a tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/borders/systems/borders.h"
#include "modules/lifetime/systems/lifetime.h"

namespace {

using namespace velmoran;
using modules::environment::BorderControllerComponent;
using modules::environment::LifetimeComponent;

constexpr int kItems = 20000;
constexpr int kPlayers = 1000;
constexpr float kMapSide = 1000.0f;
constexpr double kTick = 0.05;
// New lifetimes spread over a minute (30 s on average): about 33 items run
// out every tick.
constexpr double kLongestLifetime = 60.0;

struct EnvironmentWorld {
  ecs::World world;
  modules::lifetime::LifetimeSystem lifetime;
  modules::borders::BorderSystem borders{modules::borders::BorderSettings{1.0, 0.1f}};
  std::mt19937 rng{7};
  std::uint64_t next_id = 1;
  std::size_t expired = 0;

  EnvironmentWorld() {
    ecs::ensure_access<modules::lifetime::LifetimeSystem>(world);
    ecs::ensure_access<modules::borders::BorderSystem>(world);
    world.insert_resource(core::gameworld::Time{kTick, 1000.0});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, kMapSide, kMapSide});
    auto& table = world.fetch_mut<modules::id::EntityTable>();
    table.entity_to_id.reserve(kItems + kPlayers);
    table.id_to_entity.reserve(kItems + kPlayers);
    for (int i = 0; i < kItems; ++i) add_item();
    std::uniform_real_distribution<float> inside(1.0f, kMapSide - 1.0f);
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      const bool out = i % 10 == 0;
      world.insert(e, TransformComponent({out ? -5.0f : inside(rng), inside(rng)}, 0.0f));
      world.insert(e, BorderControllerComponent{});
      modules::health::HealthComponent health;
      health.health.value = 1e30f;
      health.max_health.value = 1e30f;
      world.insert(e, health);
    }
    world.maintain();
  }

  void add_item() {
    std::uniform_real_distribution<double> lifetime(0.0, kLongestLifetime);
    const ecs::Entity e = world.create_entity();
    world.insert(e, LifetimeComponent{lifetime(rng)});
    modules::id::register_in_entity_table(world.fetch_mut<modules::id::EntityTable>(), next_id++, e);
  }

  // Takes the deleted items out and lays as many new ones.
  void settle() {
    expired += world.fetch<modules::network::NetworkBroadcastQueue>().items.size();
    world.fetch_mut<modules::network::NetworkBroadcastQueue>().items.clear();
    world.fetch_mut<modules::damage::DamageEvents>().events.clear();
    world.maintain();
    auto& table = world.fetch_mut<modules::id::EntityTable>();
    std::vector<ecs::Entity> gone;
    for (const auto& [entity, id] : table.entity_to_id) {
      if (!world.is_alive(entity)) gone.push_back(entity);
    }
    for (const ecs::Entity e : gone) {
      table.id_to_entity.erase(table.entity_to_id.at(e));
      table.entity_to_id.erase(e);
    }
    std::size_t lying = world.read<LifetimeComponent>().size();
    for (; lying < static_cast<std::size_t>(kItems); ++lying) add_item();
    world.maintain();
  }
};

void BM_LifetimeAndBordersTick(benchmark::State& state) {
  EnvironmentWorld w;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    w.lifetime.run(w.world);
    w.borders.run(w.world);
    state.PauseTiming();
    w.settle();
    ++ticks;
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(w.world.read<LifetimeComponent>().size());
  state.counters["announced/tick"] = static_cast<double>(w.expired) / static_cast<double>(ticks);
}
BENCHMARK(BM_LifetimeAndBordersTick)->Unit(benchmark::kMicrosecond);

// The two shares on their own.
void BM_LifetimeTick(benchmark::State& state) {
  EnvironmentWorld w;
  for (auto _ : state) {
    w.lifetime.run(w.world);
    state.PauseTiming();
    w.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LifetimeTick)->Unit(benchmark::kMicrosecond);

void BM_BordersTick(benchmark::State& state) {
  EnvironmentWorld w;
  for (auto _ : state) {
    w.borders.run(w.world);
    state.PauseTiming();
    w.world.fetch_mut<modules::damage::DamageEvents>().events.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BordersTick)->Unit(benchmark::kMicrosecond);

}  // namespace
