// The seasonal event systems on one core, on one world of 50,000 entities:
// 1,000 players, 5,000 pigs and 5,000 wolves (the hunt's target kinds, all
// with health), 100 heartstones each with a static body, 200 untagged
// boulders with bodies over the winter half of the map, and 38,700 other
// entities (trees, stones, zombies and more) with a kind, a transform and
// health. Ten events are active, Easter, Halloween and Christmas among them.
//
//   - BM_HuntCandidateWalk: `collect_alive_entities_of_types` over the world
//     (the walk of a tick that chooses a carrier); the figure to hold under
//     0.5 ms.
//   - BM_HuntIdleTick: an easter run while its carrier lives (every tick but
//     the choosing ones).
//   - BM_HalloweenWave: the wave run at 100 heartstones with the players far
//     enough away (up to 15 spots of 5 zombies queued); under 2 ms. The
//     queued zombies are made and deleted again outside the timed region, so
//     every wave starts from the same count.
//   - BM_ChristmasTopUp: the Christmas run on a day with Santas, 42 searches
//     of up to 100 points; the made creatures are removed likewise.
//   - BM_WavesIdleTick: both wave systems on a tick that is not 8 o'clock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/environment/anchor.h"
#include "modules/seasonalevents/hunt.h"
#include "modules/seasonalevents/systems/christmas_event.h"
#include "modules/seasonalevents/systems/easter_event.h"
#include "modules/seasonalevents/systems/halloween_event.h"
#include "utils/random.h"

namespace velmoran::modules::seasonalevents {
namespace {

using entities::EntityType;
using gameevents::GameEventKind;

constexpr float kSide = 1000.0f;

ecs::Entity bench_maker(EntityType kind, ecs::World& world, std::string_view) {
  const ecs::Entity e = world.create_entity();
  world.insert(e, entities::EntityTypeComponent{kind});
  world.insert(e, TransformComponent({0.0f, 0.0f}, 0.0f));
  world.insert(e, InitialPositionComponent{});
  return e;
}

float draw(float span) { return static_cast<float>(random::uniform_draw()) * span; }

struct BenchWorld {
  ecs::World world;
  std::size_t base_entities = 0;

  BenchWorld() {
    random::seed_thread_generator(7);
    ecs::ensure_access<EasterEventSystem>(world);
    ecs::ensure_access<HalloweenEventSystem>(world);
    ecs::ensure_access<ChristmasEventSystem>(world);
    world.register_component<environment::AliveAnchor>();
    world.register_component<InitialPositionComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 0.0});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, kSide, kSide});
    world.insert_resource(environment::DayTime{.hour = 8.0f, .day = 3, .hour_changed = true});

    // The right half of the map is winter.
    tiled::TileMap map;
    map.tiled_map.tile_width = map.tiled_map.tile_height = 50000;
    map.tiled_map.tilesets.push_back(tiled::Tileset{.first_gid = 1, .tile_count = 2});
    map.tiled_map.layers.push_back(
        tiled::Layer{.kind = tiled::LayerKind::Tile, .width = 2, .height = 2, .gids = {1, 2, 1, 2}});
    map.cells = tiled::CellTiles::from_layers(map.tiled_map);
    map.tile_properties[2].biom = static_cast<std::int32_t>(tiled::Biom::Winter);
    world.insert_resource(std::move(map));

    const GameEventKind::Type active[] = {
        GameEventKind::Type::Easter,      GameEventKind::Type::Halloween,  GameEventKind::Type::Christmas,
        GameEventKind::Type::Sale,        GameEventKind::Type::DarkNight,  GameEventKind::Type::IncreasedCoins,
        GameEventKind::Type::IncreasedDrop, GameEventKind::Type::Premium,  GameEventKind::Type::PotionShop,
        GameEventKind::Type::Casino};
    for (const auto type : active) {
      gameevents::GameEvent event;
      event.id = "event-" + std::to_string(static_cast<int>(type));
      event.kind.type = type;
      world.fetch_mut<gameevents::EventManager>().active.emplace(event.id, event);
    }

    auto& physics = world.fetch_mut<physics::PhysicsWorld>();
    const auto body_at = [&](ecs::Entity e, Vec2 at, float half) {
      const auto body = physics.insert_body({.position = at, .status = physics::BodyStatus::Static});
      physics.attach_collider(body, {physics::CollisionShape::rectangle(half, half), {},
                                     physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup), false});
      world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    };
    const EntityType others[] = {EntityType::Tree, EntityType::Stone, EntityType::Zombie, EntityType::Cow,
                                 EntityType::WoodWall, EntityType::Spider};
    int zombies = 0;
    for (int i = 0; i < 50000; ++i) {
      EntityType kind;
      if (i < 1000) {
        kind = EntityType::Player;
      } else if (i < 6000) {
        kind = EntityType::Pig;
      } else if (i < 11000) {
        kind = EntityType::Wolf;
      } else if (i < 11100) {
        kind = EntityType::Heartstone;
      } else if (i < 11300) {
        kind = EntityType::Stone;
      } else {
        kind = others[i % 6];
        // Stay at 400 zombies, under the wave limit.
        if (kind == EntityType::Zombie && ++zombies > 400) kind = EntityType::Tree;
      }
      const ecs::Entity e = world.create_entity();
      Vec2 at{draw(kSide), draw(kSide)};
      if (kind == EntityType::Heartstone) at = {40.0f + draw(420.0f), 40.0f + draw(920.0f)};
      // The players keep to a strip at the top, so the wave spots find a far one.
      if (kind == EntityType::Player) at = {draw(kSide), 950.0f + draw(50.0f)};
      world.insert(e, entities::EntityTypeComponent{kind});
      world.insert(e, TransformComponent(at, 0.0f));
      health::HealthComponent health;
      health.health.value = health.max_health.value = 100.0f;
      world.insert(e, health);
      if (kind == EntityType::Heartstone) body_at(e, at, 1.0f);
      if (i >= 11100 && i < 11300) body_at(e, {500.0f + draw(500.0f), draw(kSide)}, 2.0f);
    }
    world.maintain();
    base_entities = count();
  }

  std::size_t count() const {
    std::size_t n = 0;
    ecs::join(world.entities(), world.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity, const entities::EntityTypeComponent&) { ++n; });
    return n;
  }
  // Makes what a wave queued and deletes it again.
  void undo_wave() {
    world.maintain();
    std::vector<ecs::Entity> made;
    ecs::join(world.entities(), world.read<InitialPositionComponent>())
        .each([&](ecs::Entity e, const InitialPositionComponent&) { made.push_back(e); });
    for (const ecs::Entity e : made) world.delete_entity(e);
    world.maintain();
  }
};

BenchWorld& bench_world() {
  static BenchWorld* world = new BenchWorld();
  return *world;
}

HuntSettings easter_settings() {
  return {.timeout = 0.0,
          .target_types = {EntityType::Pig, EntityType::Wolf},
          .prizes = {EntityType::EasterEgg1, EntityType::EasterEgg2, EntityType::EasterEgg3},
          .area_radius = 30.0f};
}

void BM_HuntCandidateWalk(benchmark::State& state) {
  BenchWorld& w = bench_world();
  const KindSet kinds = kind_set(easter_settings().target_types);
  std::vector<HuntCandidate> found;
  for (auto _ : state) {
    collect_alive_entities_of_types(w.world, kinds, found);
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["candidates"] = static_cast<double>(found.size());
}
BENCHMARK(BM_HuntCandidateWalk)->Unit(benchmark::kMicrosecond);

void BM_HuntIdleTick(benchmark::State& state) {
  BenchWorld& w = bench_world();
  EasterEventSystem easter(easter_settings(), &bench_maker);
  // The one choosing run's line goes nowhere.
  std::fflush(stdout);
  const int kept = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  easter.run(w.world);
  std::fflush(stdout);
  ::dup2(kept, 1);
  ::close(null);
  ::close(kept);
  for (auto _ : state) easter.run(w.world);
  state.counters["carriers"] = static_cast<double>(easter.hunt().carriers().size());
  w.undo_wave();
  for (const ecs::Entity carrier : easter.hunt().carriers()) {
    w.world.write<deathspawn::DeathSpawnComponent>().remove(carrier);
  }
}
BENCHMARK(BM_HuntIdleTick)->Unit(benchmark::kMicrosecond);

void BM_HalloweenWave(benchmark::State& state) {
  BenchWorld& w = bench_world();
  HalloweenEventSystem halloween(&bench_maker);
  std::size_t made = 0;
  for (auto _ : state) {
    halloween.run(w.world);
    state.PauseTiming();
    w.world.maintain();
    made = w.count() - w.base_entities;
    w.undo_wave();
    state.ResumeTiming();
  }
  state.counters["zombies_made"] = static_cast<double>(made);
}
BENCHMARK(BM_HalloweenWave)->Unit(benchmark::kMicrosecond);

void BM_ChristmasTopUp(benchmark::State& state) {
  BenchWorld& w = bench_world();
  ChristmasEventSystem christmas(&bench_maker);
  std::size_t made = 0;
  for (auto _ : state) {
    christmas.run(w.world);
    state.PauseTiming();
    w.world.maintain();
    made = w.count() - w.base_entities;
    w.undo_wave();
    state.ResumeTiming();
  }
  state.counters["creatures_made"] = static_cast<double>(made);
}
BENCHMARK(BM_ChristmasTopUp)->Unit(benchmark::kMicrosecond);

void BM_WavesIdleTick(benchmark::State& state) {
  BenchWorld& w = bench_world();
  HalloweenEventSystem halloween(&bench_maker);
  ChristmasEventSystem christmas(&bench_maker);
  w.world.fetch_mut<environment::DayTime>().hour_changed = false;
  for (auto _ : state) {
    halloween.run(w.world);
    christmas.run(w.world);
  }
  w.world.fetch_mut<environment::DayTime>().hour_changed = true;
}
BENCHMARK(BM_WavesIdleTick)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace velmoran::modules::seasonalevents
