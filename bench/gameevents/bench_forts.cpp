// The forts and the battle royale on one core, in a world of 50,000
// entities: 1,000 connected players with inventories and bodies, 20,000
// lying items, 100 things inside the arena's circle and the rest scattered,
// with 10 active events.
//   BM_BattleRoyaleReset: one reset (inventories emptied, every lying item
//     deleted, every player's body sent to a spawn point, the arena's circle
//     cleared) with the maintenance that carries the deletions out. Putting
//     the items and the things in the circle back happens outside the timing.
//   BM_FortsIdleTick, BM_BattleRoyaleIdleTick: a tick between two attempts
//     (forts) and between two steps (battle royale).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/battleroyale/systems/battleroyale.h"
#include "modules/drop/components.h"
#include "modules/forts/systems/forts.h"
#include "modules/gameevents/components.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/network/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace {

using namespace velmoran;
using entities::EntityType;
namespace br = modules::battleroyale;

constexpr int kEntities = 50000;
constexpr int kPlayers = 1000;
constexpr int kDrops = 20000;
constexpr int kInCircle = 100;
constexpr int kEvents = 10;
constexpr float kMapSide = 1000.0f;
// The arena's centre, in the middle of the 1000 by 1000 map. The place entity, the walls of
// add_circle and the search in forget_deleted all take their position from it.
constexpr Vec2 kPlace{500.0f, 500.0f};

// The position is written twice, into x and y and into the shape's point, and the two must agree.
tiled::MapObject point_object(std::uint32_t id, std::string name, std::string type, Vec2 at) {
  tiled::MapObject o;
  o.id = id;
  o.name = std::move(name);
  o.type = std::move(type);
  o.x = at.x;
  o.y = at.y;
  o.shape.kind = tiled::ShapeKind::Point;
  o.shape.point = {at.x, at.y};
  return o;
}

// Each benchmark function builds its own ModeWorld before its timed loop, so the set-up is not
// measured and no state carries over from one benchmark to the next. The constructor inserts the
// resources before it makes entities, because thing() fetches the spatial hash on every call.
struct ModeWorld {
  ecs::World world;
  // The fixed seed gives the same sequence of draws in every run. The constructor and the later
  // refills share this generator, so adding or moving a draw shifts all the positions after it.
  std::mt19937 rng{7};
  std::uniform_real_distribution<float> anywhere{0.0f, kMapSide};
  std::vector<ecs::Entity> players;
  br::BattleRoyaleSystem royale{br::BattleRoyaleConfig{3.0, "arena", "arena"}};
  // The lambda is called on the spot, which lets the config be filled field by field inside a
  // member initializer. The timeout of 1e9 s keeps a second attempt from falling within the
  // measured ticks.
  modules::forts::FortsSystem forts{[] {
    modules::forts::FortsConfig config;
    config.timeout = 1e9;
    config.max_count = 10;
    config.groups = {{"arena", "", 5, 1.0f, 0.0f, tiled::Biom::Summer}};
    return config;
  }()};

  ModeWorld() {
    world.insert_resource(core::gameworld::Time{0.05, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(modules::spatial::make_game_spatial_hash());
    world.insert_resource(modules::physics::PhysicsWorld{});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, kMapSide, kMapSide});
    world.insert_resource(modules::gamemode::GameModeResource{modules::gamemode::GameMode::BattleRoyale});
    world.insert_resource(ecs::EventChannel<modules::gamemode::FortSpawnAllEvent>{});
    world.insert_resource(modules::network::NetworkBroadcastQueue{});
    GroupLoader groups;
    ObjectGroup arena;
    arena.tilemap.objects = {point_object(1, "main", "slotmachine", {0.0f, 0.0f}),
                             point_object(2, "wall", "woodwall", {6.0f, 0.0f})};
    // Index 0 selects the slotmachine at the group's origin; the woodwall stands 6 units to its
    // side.
    arena.main_index = 0;
    // The key has to stay equal to the "arena" given to both systems' configs above.
    groups.groups.emplace("arena", std::move(arena));
    world.insert_resource(std::move(groups));
    ecs::ensure_access<br::BattleRoyaleSystem>(world);
    ecs::ensure_access<modules::forts::FortsSystem>(world);
    // The constructor does not insert an EventManager itself, so this fetch stays after the
    // ensure_access calls.
    auto& events = world.fetch_mut<modules::gameevents::EventManager>();
    for (int i = 0; i < kEvents; ++i) {
      modules::gameevents::GameEvent event;
      event.id = "event-" + std::to_string(i);
      // The kinds are simply the enum values 0 to 9, so the ten events all differ in kind.
      event.kind.type = static_cast<modules::gamemode::GameEventKind::Type>(i);
      events.active.emplace(event.id, std::move(event));
    }
    world.register_component<entities::SpawnPointComponent>();

    const ecs::Entity place = thing(EntityType::Place, kPlace);
    world.insert(place, modules::interaction::PlaceComponent{"arena"});
    // The points lie in a row from x = 100 to x = 170 at y = 100, more than 500 units from the
    // arena's centre, so a body sent to one ends up well outside the circle.
    for (int i = 0; i < 8; ++i) {
      const ecs::Entity point = thing(EntityType::SpawnPoint, {100.0f + 10.0f * i, 100.0f});
      world.insert(point, entities::SpawnPointComponent{});
    }
    auto& physics = world.fetch_mut<modules::physics::PhysicsWorld>();
    modules::inventory::ItemInfo info;
    info.item_type = modules::inventory::item::Log;
    info.stack = 100;
    for (int i = 0; i < kPlayers; ++i) {
      const Vec2 at{anywhere(rng), anywhere(rng)};
      const ecs::Entity e = thing(EntityType::Player, at);
      world.insert(e, modules::network::NetworkComponent{});
      modules::physics::PhysicsComponent body;
      body.body = physics.insert_body({.position = at});
      world.insert(e, std::move(body));
      modules::inventory::InventoryComponent inventory;
      inventory.grid.slots[0].stack = modules::inventory::make_item_stack(info, 10);
      world.insert(e, std::move(inventory));
      players.push_back(e);
    }
    add_drops();
    add_circle();
    world.maintain();
    // Trees fill the world up to kEntities. One place, 8 spawn points, 1,000 players, 20,000 items
    // and 100 walls make 21,109 entities, which leaves 28,891 trees. Raising another count lowers
    // the number of trees, not the total.
    for (int i = static_cast<int>(world.entities().alive_count()); i < kEntities; ++i) {
      thing(EntityType::Tree, {anywhere(rng), anywhere(rng)});
    }
    world.maintain();
  }

  // The transform and the spatial hash receive the same position, so a search by area finds the
  // entity where its transform says it is.
  ecs::Entity thing(EntityType kind, Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, TransformComponent(at, 0.0f));
    world.fetch_mut<modules::spatial::SpatialHash>().insert(e, at);
    return e;
  }
  void add_drops() {
    for (int i = 0; i < kDrops; ++i) {
      const ecs::Entity e = thing(EntityType::Item, {anywhere(rng), anywhere(rng)});
      world.insert(e, modules::drop::DropComponent{});
    }
  }
  // Walls within the arena's circle (radius 7 around the place).
  void add_circle() {
    // The offsets span a square, not a disc. Its corner is about 5.66 from the centre (the root of
    // 4² + 4²), still under 7, so every wall lands inside the circle.
    std::uniform_real_distribution<float> near(-4.0f, 4.0f);
    for (int i = 0; i < kInCircle; ++i) thing(EntityType::WoodWall, {kPlace.x + near(rng), kPlace.y + near(rng)});
  }
  // The spatial hash forgets what the maintenance deleted, as its system does.
  void forget_deleted() {
    auto& hash = world.fetch_mut<modules::spatial::SpatialHash>();
    std::vector<ecs::Entity> all;
    // The farthest corner of the map is about 707 from the centre, so a reach of 1000 takes in the
    // whole map. The entities are gathered into a vector first, so the hash is not altered while
    // it is being searched.
    hash.query_into(kPlace, kMapSide, all);
    for (const ecs::Entity e : all) {
      if (!world.is_alive(e)) hash.remove(e);
    }
  }
};

void BM_BattleRoyaleReset(benchmark::State& state) {
  ModeWorld w;
  std::size_t lying_before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lying_before = w.world.read<modules::drop::DropComponent>().size();
    state.ResumeTiming();
    w.royale.reset_arena(w.world);
    // Timed on purpose: the reset's deletions are carried out here, and forget_deleted can only
    // recognise dead entities afterwards.
    w.world.maintain();
    state.PauseTiming();
    // Without this step the hash would gather stale entries with every iteration, and later resets
    // would search through them.
    w.forget_deleted();
    w.add_drops();
    w.add_circle();
    w.world.maintain();
    state.ResumeTiming();
  }
  state.counters["drops"] = static_cast<double>(lying_before);
  state.counters["entities"] = static_cast<double>(w.world.entities().alive_count());
}
BENCHMARK(BM_BattleRoyaleReset)->Unit(benchmark::kMillisecond);

void BM_FortsIdleTick(benchmark::State& state) {
  ModeWorld w;
  w.forts.run(w.world);  // the first attempt; the next one is 1e9 s away
  // Settles what the first attempt queued, so that the loop does not pay for it.
  w.world.maintain();
  for (auto _ : state) w.forts.run(w.world);
}
BENCHMARK(BM_FortsIdleTick)->Unit(benchmark::kMicrosecond);

void BM_BattleRoyaleIdleTick(benchmark::State& state) {
  ModeWorld w;
  // Between two steps: 0.05 s of the second that separates them.
  w.world.fetch_mut<core::gameworld::Time>().delta = 1e-9;
  // One run ahead of the loop keeps work done only on a first call out of the measurement.
  w.royale.run(w.world);
  for (auto _ : state) w.royale.run(w.world);
}
BENCHMARK(BM_BattleRoyaleIdleTick)->Unit(benchmark::kMicrosecond);

}  // namespace
