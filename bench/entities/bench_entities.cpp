// The entity factory under load: creating and deleting 10,000 players and
// 10,000 vehicles (each with its seats) the way running systems do it, as
// deferred world changes applied at the world's maintenance, and 10,000 trees
// the way the map loader makes them. The time of one
// run divided by 10,000 (or items per second) gives the cost per player or per
// vehicle; a vehicle's seats count with their vehicle.
//
// Then the prefabs built from component sets, with the bundled settings of
// settings/: the drop system's road for an item (build_item, spawn_item_lazy
// and the maintenance that inserts its components) and the factory making one
// entity of each kind of a table, at once, as the map loader does. Run from
// the repository root: the settings and items are read from settings/.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/config_loader.h"
#include "core/ecs/world.h"
#include "entities/factory.h"
#include "entities/fire.h"
#include "entities/items.h"
#include "entities/player.h"
#include "modules/transport/components.h"
#include "server/world_modules.h"

namespace velmoran::entities {
namespace {

constexpr int kCount = 10'000;

Config bundled_settings() {
  // The bundled entity settings, as the server reads them at start-up.
  auto config = Config::from_json_text(R"({"entities": {
    "player": {"physics": {"shape": {"shape": "circle", "radius": 0.4}, "fixed_angle": true},
               "speed": {"speed": 6.0}, "health": {"start_health": 100.0}, "build_radius": 4.0,
               "damage_receiver": {"types": ["damage"]}, "regeneration": {"timeout": 5.0, "speed": 0.02},
               "tags": ["characters", "healable"],
               "stamina": {"max_stamina": 100.0, "restore_timeout": 1.0, "restore_speed": 0.2}},
    "car": {"physics": {"shape": {"shape": "cuboid", "width": 1.6, "height": 0.9}},
            "health": {"start_health": 400.0}, "speed": {"speed": 9.0}, "tags": ["repairable"],
            "seats": [{"x": 0.25, "y": 0.3}, {"x": 0.25, "y": -0.3}, {"x": -0.35, "y": 0.3}, {"x": -0.35, "y": -0.3}]},
    "transport_seat_locked": {"physics": {"shape": {"shape": "circle", "radius": 0.1}, "is_sensor": true},
                              "seat_mode": "locked"},
    "transport_seat_free": {"physics": {"shape": {"shape": "circle", "radius": 0.1}, "is_sensor": true},
                            "seat_mode": "free"}}})");
  return config ? std::move(config).value() : Config{};
}

struct BenchWorld {
  ecs::World world;
  BenchWorld() {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    world.insert_resource(bundled_settings());
  }
  void delete_all(const std::vector<ecs::Entity>& made) {
    for (const ecs::Entity e : made) world.lazy().destroy(e);
    world.maintain();
  }
};

// Players as the network spawn system makes them: built inside a system,
// spawned lazily, their components inserted at the maintenance.
void BM_PlayersDeferred(benchmark::State& state) {
  BenchWorld b;
  const Config& config = b.world.fetch<Config>();
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  for (auto _ : state) {
    made.clear();
    for (int i = 0; i < kCount; ++i) made.push_back(spawn_player_lazy(b.world, build_player("entities.player", config)));
    b.world.maintain();
    b.delete_all(made);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlayersDeferred)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2.0)->MinTime(4.0);

// Vehicles as systems ask for them: a deferred change that runs the factory
// at the maintenance; each car makes its four seats through the factory.
void BM_VehiclesDeferred(benchmark::State& state) {
  BenchWorld b;
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  for (auto _ : state) {
    made.clear();
    for (int i = 0; i < kCount; ++i) {
      b.world.lazy().exec([&made](ecs::World& w) {
        made.push_back(create_entity_of_type(EntityType::Car, w, "entities.car"));
      });
    }
    b.world.maintain();
    // Deleting a vehicle deletes its seats too once the hierarchy system runs;
    // here the seats go with the vehicle in the same maintenance.
    std::vector<ecs::Entity> all = made;
    for (const ecs::Entity car : made) {
      if (const auto* transport = b.world.read<modules::transport::TransportComponent>().get(car)) {
        all.insert(all.end(), transport->seat_entities.begin(), transport->seat_entities.end());
      }
    }
    b.delete_all(all);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VehiclesDeferred)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2.0)->MinTime(4.0);

// The bundled settings, as the server loads them (run from the repository
// root: the settings and items are read from settings/).
Config loaded_settings() {
  auto config = load_configuration(std::nullopt, std::nullopt);
  return config ? std::move(config).value() : Config{};
}

struct SettingsWorld {
  ecs::World world;
  SettingsWorld() {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    world.insert_resource(loaded_settings());
  }
};

// Items as the drop system makes them, kCount at a time; the time per item
// holds the build, the deferred spawn and the insertion at the maintenance.
// The deletion of the batch is not timed.
void BM_ItemsDeferred(benchmark::State& state) {
  SettingsWorld b;
  const Config& config = b.world.fetch<Config>();
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  for (auto _ : state) {
    made.clear();
    for (int i = 0; i < kCount; ++i) {
      ItemBundle bundle = build_item(kItemSettingsPrefix, config);
      std::get<TransformComponent>(bundle).position.value = {float(i % 100), float(i / 100)};
      made.push_back(spawn_item_lazy(b.world, std::move(bundle)));
    }
    b.world.maintain();
    state.PauseTiming();
    for (const ecs::Entity e : made) b.world.lazy().destroy(e);
    b.world.maintain();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ItemsDeferred)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(3.0);

// The kinds the factory makes, one row each: create_entity_of_type with the
// kind's bundled section, kCount entities per run (deletion not timed).
struct FactoryRow {
  EntityType kind;
  const char* prefix;
};
constexpr FactoryRow kFactoryRows[] = {
    {EntityType::Tree, "entities.tree"},
    {EntityType::WoodWall, "entities.woodwall"},
    {EntityType::WoodDoor, "entities.wooddoor"},
    {EntityType::ArcherTower, "entities.archertower"},
    {EntityType::Spider, "entities.spider"},
    {EntityType::Item, "entities.item"},
    {EntityType::Fire, "entities.fire"},
    {EntityType::Powder, "entities.powder"},
    {EntityType::Barrel, "entities.barrel"},
};

void factory_makes(benchmark::State& state, FactoryRow row) {
  SettingsWorld b;
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  for (auto _ : state) {
    made.clear();
    for (int i = 0; i < kCount; ++i) {
      made.push_back(create_entity_of_type(row.kind, b.world, row.prefix));
    }
    state.PauseTiming();
    for (const ecs::Entity e : made) b.world.lazy().destroy(e);
    b.world.maintain();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

const bool kFactoryBenchmarks = [] {
  for (const FactoryRow& row : kFactoryRows) {
    const std::string name = fmt::format("BM_FactoryMakes/{}", row.kind);
    benchmark::RegisterBenchmark(name.c_str(), factory_makes, row)
        ->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(1.0)
        ->MinTime(3.0);
  }
  return true;
}();

}  // namespace
}  // namespace velmoran::entities
