// Physics step through the adapter against the same world in bare Box2D,
// the physics system over the entity world (moving, and mostly at rest),
// spatial-hash queries and A* at its expansion limit.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <random>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/pathfinding/grid.h"
#include "modules/physics/systems/physics.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kMovers = 5000;
constexpr int kWalls = 300;
constexpr float kSide = 400.0f;
constexpr float kTick = 1.0f / 20.0f;
constexpr int kSteps = 400;

struct Layout {
  std::vector<Vec2> walls;
  std::vector<Vec2> movers;
  std::vector<Vec2> velocities;
};

Layout make_layout() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(5.0f, kSide - 5.0f);
  std::uniform_real_distribution<float> vel(-5.0f, 5.0f);
  Layout l;
  for (int i = 0; i < kWalls; ++i) l.walls.push_back({pos(rng), pos(rng)});
  for (int i = 0; i < kMovers; ++i) {
    l.movers.push_back({pos(rng), pos(rng)});
    l.velocities.push_back({vel(rng), vel(rng)});
  }
  return l;
}

void BM_StepAdapter(benchmark::State& state) {
  const Layout l = make_layout();
  physics::PhysicsWorld w;
  const auto wall_groups = physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup);
  const auto mover_groups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
  for (Vec2 p : l.walls) {
    const auto b = w.insert_body({.position = p, .status = physics::BodyStatus::Static});
    w.attach_collider(b, {physics::CollisionShape::rectangle(2, 2), {}, wall_groups, false});
  }
  for (int i = 0; i < kMovers; ++i) {
    const auto b = w.insert_body({.position = l.movers[i], .linear_velocity = l.velocities[i]});
    w.attach_collider(b, {physics::CollisionShape::circle(0.4f), {}, mover_groups, false});
  }
  for (auto _ : state) {
    w.clear_events();
    w.step(kTick);
  }
  state.counters["bodies"] = static_cast<double>(w.body_count());
}
BENCHMARK(BM_StepAdapter)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

void BM_StepBareBox2D(benchmark::State& state) {
  const Layout l = make_layout();
  b2World w(b2Vec2(0, 0));
  for (Vec2 p : l.walls) {
    b2BodyDef def;
    def.position.Set(p.x, p.y);
    b2Body* b = w.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(2, 2);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 0;
    fd.friction = 0;
    fd.filter.categoryBits = 0x02;
    fd.filter.maskBits = 0x3F;
    b->CreateFixture(&fd);
  }
  for (int i = 0; i < kMovers; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(l.movers[i].x, l.movers[i].y);
    def.linearVelocity.Set(l.velocities[i].x, l.velocities[i].y);
    def.fixedRotation = true;
    b2Body* b = w.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.4f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 0;
    fd.friction = 0;
    fd.filter.categoryBits = 0x01;
    fd.filter.maskBits = 0x37;
    b->CreateFixture(&fd);
    b2MassData md{1.0f, b2Vec2(0, 0), 0.0f};
    b->SetMassData(&md);
  }
  for (auto _ : state) w.Step(kTick, 8, 3);
  state.counters["bodies"] = static_cast<double>(w.GetBodyCount());
}
BENCHMARK(BM_StepBareBox2D)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// The resources the `physics` system reads, and the system set up on them.
void set_up_system_world(ecs::World& world, physics::PhysicsSystem& system) {
  world.insert_resource(core::gameworld::TimeStep{kTick, kTick});
  world.insert_resource(core::gameworld::PerfStatistics{});
  world.insert_resource(*pathfinding::PathFindingGrid::for_world_size(kSide, kSide));
  system.setup(world);
}

// The whole `physics` system: events, step, friction pass and transform sync.
void BM_PhysicsSystemTick(benchmark::State& state) {
  const Layout l = make_layout();
  ecs::World world;
  physics::PhysicsSystem system;
  set_up_system_world(world, system);
  auto spawn = [&](Vec2 p, physics::PhysicsComponent c, bool synced) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(p, 0));
    world.insert(e, std::move(c));
    if (synced) world.insert(e, physics::PhysicsSyncTransformMarker{});
  };
  for (Vec2 p : l.walls) {
    auto c = physics::new_physics_component();
    c.is_static = true;
    c.shape = physics::CollisionShape::rectangle(2, 2);
    c.collision_groups = physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup);
    spawn(p, c, false);
  }
  for (int i = 0; i < kMovers; ++i) {
    auto c = physics::new_physics_component();
    c.shape = physics::CollisionShape::circle(0.4f);
    c.initial_velocity = l.velocities[i];
    spawn(l.movers[i], c, true);
  }
  world.maintain();
  system.run(world);  // builds the bodies
  world.maintain();
  for (auto _ : state) {
    system.run(world);
    world.maintain();
  }
}
BENCHMARK(BM_PhysicsSystemTick)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// Most bodies of a running server stand still: players who wait, idle
// creatures, dropped items lying in heaps. Here kMovers bodies with the
// friction of walking characters stand in clusters of 5 x 5, and the given
// percentage of them (first argument), spread over the map, keeps moving
// instead. The second argument is the gap between the bodies of a cluster:
// 0 makes heaps of touching bodies, 1 leaves them apart. The clock starts
// after kRestingWarmUp ticks, when the resting bodies have settled (and the
// engine has put them to sleep; run it with sleeping turned off in world.cpp
// to see what sleeping saves).
constexpr int kRestingWarmUp = 40;
constexpr float kWalkingFriction = 10.0f;

void BM_PhysicsSystemTickResting(benchmark::State& state) {
  const Layout l = make_layout();
  const int moving = kMovers * static_cast<int>(state.range(0)) / 100;
  const float gap = static_cast<float>(state.range(1));
  ecs::World world;
  physics::PhysicsSystem system;
  set_up_system_world(world, system);
  auto spawn = [&](Vec2 p, physics::PhysicsComponent c) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(p, 0));
    world.insert(e, std::move(c));
    world.insert(e, physics::PhysicsSyncTransformMarker{});
  };
  constexpr float kRadius = 0.4f;
  constexpr int kCluster = 5;
  const float pitch = 2 * kRadius + gap;
  const float cluster_pitch = kCluster * pitch + 3.0f;
  const int clusters_per_row = static_cast<int>(kSide / cluster_pitch);
  const int cluster_rows = (kMovers / (kCluster * kCluster) + clusters_per_row - 1) / clusters_per_row;
  // Walls stay clear of the clusters: a heap spawned inside a wall never settles.
  const float clusters_top = 2.0f + cluster_pitch * static_cast<float>(cluster_rows) + 2.0f;
  for (Vec2 p : l.walls) {
    if (p.y < clusters_top) continue;
    auto c = physics::new_physics_component();
    c.is_static = true;
    c.shape = physics::CollisionShape::rectangle(2, 2);
    c.collision_groups = physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup);
    spawn(p, c);
  }
  for (int i = 0; i < kMovers; ++i) {
    auto c = physics::new_physics_component();
    c.shape = physics::CollisionShape::circle(kRadius);
    Vec2 at;
    if (i < moving) {
      at = l.movers[i];
      c.initial_velocity = l.velocities[i];  // no friction: keeps moving
    } else {
      const int k = i - moving;
      const int cluster = k / (kCluster * kCluster);
      const int slot = k % (kCluster * kCluster);
      at = {2.0f + cluster_pitch * static_cast<float>(cluster % clusters_per_row) + pitch * static_cast<float>(slot % kCluster),
            2.0f + cluster_pitch * static_cast<float>(cluster / clusters_per_row) + pitch * static_cast<float>(slot / kCluster)};
      c.earth_friction = kWalkingFriction;
    }
    spawn(at, c);
  }
  world.maintain();
  for (int i = 0; i < kRestingWarmUp; ++i) {
    system.run(world);
    world.maintain();
  }
  for (auto _ : state) {
    system.run(world);
    world.maintain();
  }
  state.counters["moving"] = static_cast<double>(moving);
}
BENCHMARK(BM_PhysicsSystemTickResting)
    ->ArgsProduct({{0, 10, 50}, {0, 1}})
    ->ArgNames({"moving%", "gap"})
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);

void BM_SpatialHashQuery(benchmark::State& state) {
  spatial::SpatialHash hash = spatial::make_game_spatial_hash();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
  for (std::uint32_t i = 0; i < kMovers; ++i) hash.insert(ecs::Entity{i, 1}, {pos(rng), pos(rng)});
  const float radius = static_cast<float>(state.range(0));
  std::vector<ecs::Entity> out;
  std::size_t found = 0;
  for (auto _ : state) {
    out.clear();
    hash.query_into({pos(rng), pos(rng)}, radius, out);
    found += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["found/query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpatialHashQuery)->Arg(10)->Arg(20)->Arg(60);

void BM_SpatialHashMove(benchmark::State& state) {
  spatial::SpatialHash hash = spatial::make_game_spatial_hash();
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
  for (std::uint32_t i = 0; i < kMovers; ++i) hash.insert(ecs::Entity{i, 1}, {pos(rng), pos(rng)});
  std::uint32_t i = 0;
  for (auto _ : state) {
    hash.update(ecs::Entity{i, 1}, {pos(rng), pos(rng)});
    i = (i + 1) % kMovers;
  }
}
BENCHMARK(BM_SpatialHashMove);

// A goal behind a long wall: the search spends its whole expansion budget.
void BM_AStarAtLimit(benchmark::State& state) {
  pathfinding::PathFindingGrid grid(200, 200);
  for (std::size_t y = 0; y < 199; ++y) grid.add_wall(100, y);
  bool found = true;
  for (auto _ : state) {
    const auto path = pathfinding::find_grid_path(grid, {95, 10}, {105, 10}, pathfinding::kSearchLimit);
    found = path.has_value();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(BM_AStarAtLimit);

void BM_AStarOpenField(benchmark::State& state) {
  pathfinding::PathFindingGrid grid(200, 200);
  for (auto _ : state) {
    auto path = pathfinding::find_grid_path(grid, {10, 10}, {60, 40}, pathfinding::kSearchLimit);
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_AStarOpenField);

}  // namespace
