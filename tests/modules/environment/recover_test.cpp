// Recovery of destroyed resources: where a recovering entity may come back,
// and the whole way from its death to its revival with a working body.
#include "modules/environment/systems/recover_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "modules/death/systems/death_system.h"
#include "modules/pathfinding/grid.h"
#include "modules/physics/systems/physics.h"
#include "modules/tiled/world_borders.h"
#include "utils/random.h"

namespace velmoran::modules::environment {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The fixture map: 10 x 8 cells of 0.32 units; the two right-hand columns
// (x from 2.56) hold tile 5, the rest tile 1 (and an empty top row).
tiled::TileMap recovery_map() {
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  EXPECT_TRUE(loaded) << loaded.error();
  tiled::TileMap map = std::move(*loaded);
  map.tile_properties.clear();
  map.tile_properties[1] = tiled::TileProperties{.allow_recover = false};
  map.tile_properties[5] = tiled::TileProperties{.allow_recover = true};
  return map;
}

TEST(RecoveryPoint, OnARecoveryTileAndOutOfEveryView) {
  const tiled::TileMap map = recovery_map();
  const network::ViewBox boxes[] = {{0.0f, 0.0f, 2.7f, 1.0f}};
  const RecoverySearch search{.view_boxes = boxes, .tilemap = &map};
  struct Case {
    const char* name;
    Vec2 point;
    bool allowed;
  };
  const Case cases[] = {
      {"recovery tile, out of view", {2.9f, 1.5f}, true},
      {"on the box's right edge", {2.7f, 0.5f}, false},
      {"on the box's top edge", {2.6f, 1.0f}, false},
      {"just beyond the box", {2.71f, 0.5f}, true},
      {"a tile that allows no recovery", {1.0f, 1.5f}, false},
      {"last recovery column", {3.19f, 1.5f}, true},
      {"just past the map's right edge", {3.2f, 1.5f}, false},
      {"outside the map", {2.9f, -0.5f}, false},
      {"x is no number", {kNaN, 1.5f}, false},
      {"y is no number", {2.9f, kNaN}, false},
      {"infinite", {kInf, 1.5f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recovery_point_allowed(search, c.point), c.allowed) << c.name;
  }
  // Without clients or a map, only a point that is no number is refused.
  EXPECT_TRUE(recovery_point_allowed({}, {-1.0e6f, 5.0f}));
  EXPECT_FALSE(recovery_point_allowed({}, {kNaN, 0.0f}));
}

TEST(RecoveryPoint, DrawsWithinTheDistanceAndKeepsOnlyAllowedPoints) {
  const tiled::TileMap map = recovery_map();
  const RecoverySearch search{.tilemap = &map};
  const Vec2 origin{2.4f, 1.2f};
  int found = 0;
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    random::seed_thread_generator(seed);
    const auto point = find_recovery_point(search, origin, 0.5f);
    if (!point) continue;
    ++found;
    EXPECT_GE(point->x, 2.56f) << "seed " << seed;
    EXPECT_LE(std::hypot(point->x - origin.x, point->y - origin.y), 0.5f + 1e-5f) << "seed " << seed;
  }
  EXPECT_GT(found, 40) << "a third of the disc lies on recovery tiles: 10 draws nearly always find one";

  // Every point within reach seen by a client: no place.
  const network::ViewBox everywhere[] = {{-10.0f, -10.0f, 10.0f, 10.0f}};
  EXPECT_FALSE(find_recovery_point({.view_boxes = everywhere}, {0.0f, 0.0f}, 5.0f));
  // A distance that is no number or negative keeps the point where it is.
  for (const float distance : {kNaN, -3.0f, 0.0f}) {
    EXPECT_EQ(find_recovery_point({}, {4.0f, 5.0f}, distance), (Vec2{4.0f, 5.0f})) << distance;
  }
  // A position that is no number never gives a place.
  EXPECT_FALSE(find_recovery_point({}, {kNaN, 5.0f}, 3.0f));
}

// A tree with a static body seen by one client standing next to it; the
// recovery, death and physics steps run as the schedule orders them.
struct RecoveryWorld {
  ecs::World world;
  RecoverSystem recover;
  death::DeathSystem deaths;
  physics::PhysicsSystem physics;
  ecs::Entity tree;
  ecs::Entity client;
  double now = 0.0;

  explicit RecoveryWorld(RecoverComponent settings) {
    ecs::ensure_access<RecoverSystem>(world);
    ecs::ensure_access<death::DeathSystem>(world);
    world.insert_resource(core::gameworld::TimeStep{0.05f, 0.05f});
    world.insert_resource(core::gameworld::Time{1.0, 0.0});
    world.insert_resource(pathfinding::PathFindingGrid(100, 100));
    world.register_component<physics::PredictedTransformComponent>();
    physics.setup(world);
    deaths.setup(world);

    client = world.create_entity();
    world.insert(client, network::new_network_component());
    world.insert(client, TransformComponent({0.0f, 0.0f}, 0.0f));  // keeps (-27, -27)-(27, 27) clear

    tree = world.create_entity();
    world.insert(tree, settings);
    world.insert(tree, TransformComponent({27.0f, 0.0f}, 0.0f));  // on the box's edge
    physics::PhysicsComponent body = physics::new_physics_component();
    body.is_static = true;
    world.insert(tree, body);
    world.insert(tree, replication::ReplicationControllerComponent{});
    world.insert(tree, minimap::StaticMinimapComponent{});
    health::HealthComponent health;
    health.health.value = 100.0f;
    health.max_health.value = 100.0f;
    world.insert(tree, health);
    world.maintain();
    tick();
  }

  // One second of game time.
  void tick() {
    world.fetch_mut<core::gameworld::Time>() = {1.0, now};
    recover.run(world);
    deaths.run(world);
    physics.run(world);
    world.maintain();
    now += 1.0;
  }

  // The tree's health reaches 0; the death step announces it in this tick.
  void fell() {
    world.get_mut<health::HealthComponent>(tree)->health.set(0.0f);
    world.fetch_mut<core::gameworld::Time>() = {1.0, now};
    recover.run(world);
    world.insert(tree, death::DeadComponent{});
    world.fetch_mut<ecs::EventChannel<death::DeathEvent>>().write({std::nullopt, tree, std::nullopt, true});
    deaths.run(world);
    physics.run(world);
    world.maintain();
    now += 1.0;
  }

  const physics::PhysicsComponent& body() const { return *world.get<physics::PhysicsComponent>(tree); }
  Vec2 position() const { return world.get<TransformComponent>(tree)->position.value; }
  bool dead() const { return world.has<death::DeadComponent>(tree); }
  std::size_t bodies() const { return world.fetch<physics::PhysicsWorld>().body_count(); }
};

TEST(RecoverSystem, AFelledTreeComesBackOutOfViewAndCollidesAgain) {
  random::seed_thread_generator(7);
  RecoveryWorld w(RecoverComponent{.timeout = 15.0, .migrate_distance = 10.0f});
  // The borders end at the tree: every place out of the client's view lies
  // beyond them, and the search does not look at them.
  w.world.insert_resource(tiled::WorldBorders{-30.0f, -30.0f, 27.0f, 30.0f});
  ASSERT_EQ(w.bodies(), 1u);

  w.fell();  // dies at second 1
  EXPECT_EQ(w.bodies(), 0u) << "the remains collide with nothing";
  EXPECT_FALSE(w.body().body.has_value());
  EXPECT_EQ(w.world.get<replication::ReplicationControllerComponent>(w.tree)->mode,
            replication::ReplicationMode::Noone);

  // A pass every 10 s: the one of second 10 finds it dead for 9 s only.
  while (w.now < 21.0) w.tick();
  EXPECT_TRUE(w.dead());
  EXPECT_EQ(w.recover.waiting(), 1u);
  // The pass of second 21 finds it dead for 20 s; the physics step of that
  // tick builds the body where the tree now stands.
  w.tick();

  ASSERT_FALSE(w.dead());
  EXPECT_EQ(w.recover.waiting(), 0u);
  const Vec2 at = w.position();
  EXPECT_GT(at.x, 27.0f) << "outside the client's view box";
  EXPECT_LE(std::hypot(at.x - 27.0f, at.y), 10.0f + 1e-4f);
  const auto& health = *w.world.get<health::HealthComponent>(w.tree);
  EXPECT_EQ(health.health.value, 100.0f);
  EXPECT_TRUE(health.health.dirty);
  EXPECT_EQ(w.world.get<replication::ReplicationControllerComponent>(w.tree)->mode, replication::ReplicationMode::All);
  EXPECT_TRUE(w.world.has<minimap::StaticMinimapComponent>(w.tree));
  ASSERT_TRUE(w.body().enabled);
  ASSERT_TRUE(w.body().body.has_value());
  EXPECT_EQ(w.bodies(), 1u);
  EXPECT_EQ(w.world.fetch<physics::PhysicsWorld>().body(*w.body().body)->position, at);
}

TEST(RecoverSystem, WithNoPlaceOnlyAForcedOneComesBackWhereItLies) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    random::seed_thread_generator(3);
    // Within 2 units of the tree, everything is in the client's view.
    RecoveryWorld w(RecoverComponent{.timeout = 0.0, .migrate_distance = 2.0f, .force = force});
    w.world.get_mut<TransformComponent>(w.tree)->position.set({10.0f, 10.0f});
    w.fell();
    while (w.now < 11.0) w.tick();  // through the pass of second 10
    EXPECT_EQ(w.dead(), !force);
    EXPECT_EQ(w.recover.waiting(), force ? 0u : 1u);
    EXPECT_EQ(w.position(), (Vec2{10.0f, 10.0f}));
    EXPECT_EQ(w.bodies(), force ? 1u : 0u);
  }
}

TEST(RecoverSystem, ForgetsEntitiesThatWentAwayOrHealedBeforeTheirPass) {
  RecoveryWorld gone(RecoverComponent{.timeout = 0.0});
  gone.fell();
  gone.world.delete_entity(gone.tree);
  while (gone.now < 12.0) gone.tick();
  EXPECT_EQ(gone.recover.waiting(), 0u);

  RecoveryWorld healed(RecoverComponent{.timeout = 100.0});
  healed.world.get_mut<health::HealthComponent>(healed.tree)->health.set(0.0f);
  healed.tick();
  EXPECT_EQ(healed.recover.waiting(), 1u);
  healed.world.get_mut<health::HealthComponent>(healed.tree)->health.set(40.0f);
  while (healed.now < 12.0) healed.tick();
  EXPECT_EQ(healed.recover.waiting(), 0u);
  EXPECT_EQ(healed.world.get<health::HealthComponent>(healed.tree)->health.value, 40.0f);
}

}  // namespace
}  // namespace velmoran::modules::environment
