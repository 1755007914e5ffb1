// Prefabs made while the game runs, on one core.
//
// Projectiles: 1,000 arrows shot in one tick, as the shooting systems queue
// them, made at the one world maintenance that follows: each launch calls
// the entity factory (the arrow's row, built from its settings section of
// about two dozen keys) and then writes the shot into the new entity
// (position, facing, damage, range, push, items, body velocity, owner, start
// point). Timed: the maintenance alone; queueing the launches and deleting
// the arrows afterwards are outside the timed region. Wanted: under 2 ms.
//
// The same 1,000 arrows built from the section anew each time, without the
// factory's copy of the first build, show what reading the keys costs.
//
// Counted inside the timed region: heap allocations per projectile.
//
// Creatures and units: 1,000 of ten kinds in turn (wolf, bear, werewolf,
// skeleton, zombie, bat; mercenary, guard, archer, wolf unit) made through
// the factory from the bundled settings (run from the repository root), then
// inserted at one world maintenance, as markers, zone spawners and hats make
// them. Their trees are built once and shared, their level formulas compiled
// once: no spawn builds either. Wanted: under 10 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/config_loader.h"
#include "core/ecs/world.h"
#include "entities/factory.h"
#include "entities/projectiles.h"
#include "modules/bullet/components.h"
#include "modules/character/deferred_projectiles.h"
#include "modules/id/components.h"
#include "server/world_modules.h"
#include "../damage/counting_new.h"

namespace velmoran::entities {
namespace {

constexpr int kCount = 1'000;
constexpr std::string_view kPrefix = "entities.arrow";

// The arrow's section as the bundled settings hold it: every key the
// projectile readers look up is present but the two action entries.
Config arrow_settings() {
  auto config = Config::from_json_text(R"({"entities": {"arrow": {
    "bullet": {"critical_chance": 0.0, "angular_speed": 0.0, "movement_mode": "normal", "return_type": "sword",
               "tag": "range"},
    "speed": {"speed": 30.0},
    "physics": {"material": {"restitution": 0.0, "friction": 0.0}, "earth_friction": 0.0,
                "angular_friction": 0.0, "fixed_angle": false, "shape": {"shape": "circle", "radius": 0.4},
                "collision_group": "bulletgroup", "is_static": false, "is_sensor": true, "ccd": true,
                "inertia": 1.0},
    "tags": ["bullets"]}}})");
  return config ? std::move(config).value() : Config{};
}

struct BenchWorld {
  ecs::World world;
  ecs::Entity shooter;
  BenchWorld() {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    world.insert_resource(arrow_settings());
    shooter = world.create_entity();
    world.insert(shooter, modules::id::IdComponent{7});
  }

  modules::character::ProjectileLaunch launch(int i) const {
    modules::character::ProjectileLaunch shot;
    shot.prefix = std::string(kPrefix);
    shot.kind = EntityType::Arrow;
    shot.launcher = shooter;
    shot.launcher_id = 7;
    shot.position = {static_cast<float>(i % 100), static_cast<float>(i / 100)};
    shot.direction = {0.6f, 0.8f};
    shot.item = 2;
    shot.second_item = 3;
    shot.damage = 15.0f;
    shot.distance = 40.0f;
    shot.push = 1.0f;
    shot.critical_chance = 0.05f;
    shot.speed = 30.0f;
    shot.allow_redirect = true;
    return shot;
  }

  void delete_projectiles() {
    const auto& bullets = world.read<modules::bullet::BulletComponent>();
    std::vector<ecs::Entity> made;
    bullets.mask().for_each([&](std::uint32_t index) { made.push_back(world.entities().at(index)); });
    for (const ecs::Entity e : made) world.lazy().destroy(e);
    world.maintain();
  }
};

void BM_ProjectilesMadeInOneMaintain(benchmark::State& state) {
  BenchWorld b;
  std::uint64_t allocations = 0;
  std::int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kCount; ++i) {
      modules::character::queue_shot(b.world, modules::character::ShotForm::single_on_foot, b.launch(i));
    }
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    state.ResumeTiming();
    b.world.maintain();
    state.PauseTiming();
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
    made += static_cast<std::int64_t>(b.world.read<modules::bullet::BulletComponent>().size());
    b.delete_projectiles();
    state.ResumeTiming();
  }
  if (made != static_cast<std::int64_t>(state.iterations()) * kCount) state.SkipWithError("not every arrow was made");
  state.SetItemsProcessed(made);
  state.counters["allocs/projectile"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(made > 0 ? made : 1));
}
BENCHMARK(BM_ProjectilesMadeInOneMaintain)->Unit(benchmark::kMicrosecond);

void BM_ProjectilesBuiltAnewFromTheirSection(benchmark::State& state) {
  const Config config = arrow_settings();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kCount; ++i) {
      benchmark::DoNotOptimize(prefab::build_kind(projectiles::kArrow, kPrefix, config));
    }
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
  }
  const auto built = static_cast<double>(state.iterations()) * kCount;
  state.SetItemsProcessed(static_cast<std::int64_t>(built));
  state.counters["allocs/projectile"] = benchmark::Counter(static_cast<double>(allocations) / built);
}
BENCHMARK(BM_ProjectilesBuiltAnewFromTheirSection)->Unit(benchmark::kMicrosecond);

constexpr EntityType kMixedKinds[] = {
    EntityType::Wolf,      EntityType::Bear,     EntityType::Werewolf, EntityType::Skeleton, EntityType::Zombie,
    EntityType::Bat,       EntityType::Mercenary, EntityType::Guard,    EntityType::Archer,   EntityType::WolfUnit,
};

void BM_CreaturesAndUnitsThroughTheFactory(benchmark::State& state) {
  auto loaded = load_configuration(std::nullopt, std::nullopt);
  if (!loaded) {
    state.SkipWithError("the bundled settings do not load (run from the repository root)");
    return;
  }
  ecs::World world;
  for (const auto& module : server::world_modules()) {
    for (const auto& kind : module.component_kinds) kind.register_kind(world);
  }
  world.insert_resource(std::move(loaded).value());
  std::vector<std::string> prefixes;
  for (const EntityType kind : kMixedKinds) prefixes.push_back("entities." + std::string(entity_type_name(kind)));
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    made.clear();
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kCount; ++i) {
      const std::size_t row = static_cast<std::size_t>(i) % std::size(kMixedKinds);
      made.push_back(create_entity_of_type(kMixedKinds[row], world, prefixes[row]));
    }
    world.maintain();
    state.PauseTiming();
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
    for (const ecs::Entity e : made) world.lazy().destroy(e);
    world.maintain();
    state.ResumeTiming();
  }
  const auto built = static_cast<double>(state.iterations()) * kCount;
  state.SetItemsProcessed(static_cast<std::int64_t>(built));
  state.counters["allocs/entity"] = benchmark::Counter(static_cast<double>(allocations) / built);
}
BENCHMARK(BM_CreaturesAndUnitsThroughTheFactory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran::entities

BENCHMARK_MAIN();
