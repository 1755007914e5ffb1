// The entity factory under load: creating and deleting 10,000 players and
// 10,000 vehicles (each with its seats) the way running systems do it, as
// deferred world changes applied at the world's maintenance, and 10,000 trees
// the way the map loader makes them. The time of one
// run divided by 10,000 (or items per second) gives the cost per player or per
// vehicle; a vehicle's seats count with their vehicle.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/world.h"
#include "entities/factory.h"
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
        if (auto car = create_entity_of_type(EntityType::Car, w, "entities.car")) made.push_back(*car);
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

// Trees as the map loader and the resource spawners make them: the factory
// builds and spawns each at once from the bundled tree section.
void BM_TreesFromTheFactory(benchmark::State& state) {
  BenchWorld b;
  const Config trees = Config::from_json_text(R"({"entities": {"tree": {
    "physics": {"shape": {"shape": "circle", "radius": 0.6}, "collision_group": "staticgroup", "is_static": true},
    "health": {"start_health": 200.0}, "gathering": {"item_type": "log", "base_total": 20},
    "recover": {"timeout": 60.0, "hit_penalty": 2.0, "migrate_distance": 10.0, "force": false},
    "dropset": {"experience": 5}, "replication": {"mode": "all"}, "damage_receiver": {"types": ["damage"]},
    "tags": ["nature", "axeable"]}}})").value();
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  for (auto _ : state) {
    made.clear();
    for (int i = 0; i < kCount; ++i) {
      if (auto tree = create_entity_of_type_with_config(EntityType::Tree, b.world, "entities.tree", trees)) {
        made.push_back(*tree);
      }
    }
    b.delete_all(made);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TreesFromTheFactory)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2.0)->MinTime(4.0);

}  // namespace
}  // namespace velmoran::entities
