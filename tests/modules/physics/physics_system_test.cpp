#include "modules/physics/systems/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "modules/physics/systems/damage_to_speed.h"
#include "modules/physics/systems/predicted_transform.h"
#include "modules/physics/systems/sensors.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::physics {
namespace physics_system_cases {

using core::gameworld::PerfStatistics;
using core::gameworld::Time;
using core::gameworld::TimeStep;
using pathfinding::PathFindingGrid;

// A world with the physics and sensor systems set up as the dispatcher does.
class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() {
    world.insert_resource(TimeStep{0.05f, 0.05f});
    world.insert_resource(Time{});
    world.insert_resource(PerfStatistics{});
    world.insert_resource(PathFindingGrid(100, 100));
    world.register_component<PredictedTransformComponent>();
    physics.setup(world);
    sensors.setup(world);
  }

  void tick() {
    physics.run(world);
    sensors.run(world);
    world.maintain();
  }

  ecs::Entity spawn(Vec2 at, std::optional<PhysicsComponent> component = new_physics_component(), bool synced = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    if (component) world.insert(e, *component);
    if (synced) world.insert(e, PhysicsSyncTransformMarker{});
    return e;
  }

  PhysicsComponent& comp(ecs::Entity e) { return world.write<PhysicsComponent>().ref(e.index); }
  TransformComponent& transform(ecs::Entity e) { return world.write<TransformComponent>().ref(e.index); }
  PhysicsWorld& bodies() { return world.fetch_mut<PhysicsWorld>(); }
  BodyState state(ecs::Entity e) { return *bodies().body(*comp(e).body); }
  const PathFindingGrid& grid() { return world.fetch<PathFindingGrid>(); }

  static PhysicsComponent wall(float half) {
    PhysicsComponent c = new_physics_component();
    c.is_static = true;
    c.shape = CollisionShape::rectangle(half, half);
    c.collision_groups = collision_groups_for(CollisionGroupKind::StaticGroup);
    return c;
  }

  ecs::World world;
  PhysicsSystem physics;
  SensorSystem sensors;
};

TEST_F(PhysicsFixture, FrictionKeepsTheClampedShareOfTheVelocity) {
  struct Case {
    float earth_friction;
    float expected_speed;
  };
  const Case cases[] = {{10.0f, 4.0f}, {30.0f, 0.0f}, {0.0f, 8.0f}, {-5.0f, 8.0f}};
  std::vector<ecs::Entity> es;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    PhysicsComponent c = new_physics_component();
    c.earth_friction = cases[i].earth_friction;
    c.initial_velocity = {8.0f, 0.0f};
    es.push_back(spawn({20.0f * static_cast<float>(i), 0}, c));
  }
  tick();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(state(es[i]).linear_velocity.x, cases[i].expected_speed, 1e-4) << cases[i].earth_friction;
  }
  EXPECT_EQ(friction_factor(10, 0.05f), 0.5f);
  EXPECT_EQ(friction_factor(1000, 0.001f), 0.0f);
}

TEST_F(PhysicsFixture, SpinStopsAndFixedAngleTurnsBackOnlyPastTheThreshold) {
  struct Case {
    bool fixed_angle;
    float spin;  // radians per second for one 0.05 s step
    float expected_angle;
  };
  const Case cases[] = {{true, 0.1f, 0.005f}, {true, 0.4f, 0.0f}, {false, 0.4f, 0.02f}};
  std::vector<ecs::Entity> es;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    PhysicsComponent c = new_physics_component();
    c.fixed_angle = cases[i].fixed_angle;
    es.push_back(spawn({20.0f * static_cast<float>(i), 0}, c));
  }
  tick();  // builds the bodies
  for (std::size_t i = 0; i < std::size(cases); ++i) bodies().set_angular_velocity(*comp(es[i]).body, cases[i].spin);
  tick();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(state(es[i]).angle, cases[i].expected_angle, 1e-5) << i;
    EXPECT_EQ(state(es[i]).angular_velocity, 0.0f) << "angular friction 1000 stops the spin in one tick";
  }
  EXPECT_NEAR(transform(es[2]).rotation.value, 0.02f, 1e-5) << "a turn beyond 0.01 reaches the transform";
  EXPECT_EQ(transform(es[0]).rotation.value, 0.0f) << "a turn of 0.005 does not";
}

TEST_F(PhysicsFixture, TransformSyncWritesOnlyBeyondTheThreshold) {
  struct Case {
    Vec2 drift;
    bool synced;
  };
  const Case cases[] = {{{0.009f, 0}, false}, {{0, -0.009f}, false}, {{0.011f, 0}, true}, {{0, 0.011f}, true}};
  for (const auto& c : cases) {
    const ecs::Entity e = spawn({50, 50});
    tick();
    TransformComponent& t = transform(e);
    t.position.value = Vec2{50, 50} + c.drift;
    t.position.dirty = false;
    t.position_changed = false;
    tick();
    const TransformComponent& after = transform(e);
    EXPECT_EQ(after.position_changed, c.synced) << c.drift.x << "," << c.drift.y;
    EXPECT_EQ(after.position.dirty, c.synced);
    if (c.synced) { EXPECT_EQ(after.position.value, (Vec2{50, 50})); }
    world.delete_entity(e);
    tick();
  }
}

TEST_F(PhysicsFixture, UnmarkedEntitiesKeepTheirTransforms) {
  PhysicsComponent c = new_physics_component();
  c.initial_velocity = {10, 0};
  const ecs::Entity e = spawn({0, 0}, c, /*synced=*/false);
  tick();
  tick();
  EXPECT_GT(state(e).position.x, 0.4f);
  EXPECT_EQ(transform(e).position.value, (Vec2{0, 0}));
}

TEST_F(PhysicsFixture, StaticWallsBlockTheGridAndOverlapsSurviveOneRemoval) {
  const ecs::Entity a = spawn({3.84f, 3.84f}, wall(1.28f));   // cells 2-3
  const ecs::Entity b = spawn({5.12f, 3.84f}, wall(1.28f));   // cells 3-4 along x
  PhysicsComponent moving = wall(1.28f);
  moving.is_static = false;
  const ecs::Entity d = spawn({20.0f, 20.0f}, moving);
  tick();
  EXPECT_TRUE(grid().is_blocked(2, 2));
  EXPECT_EQ(grid().wall_count(3, 2), 2u);
  EXPECT_FALSE(grid().is_blocked(15, 15)) << "dynamic bodies never block";

  world.remove<PhysicsComponent>(a);
  tick();
  EXPECT_FALSE(grid().is_blocked(2, 2));
  EXPECT_TRUE(grid().is_blocked(3, 2)) << "b still covers the shared cells";
  EXPECT_TRUE(grid().is_blocked(4, 2));

  world.delete_entity(b);
  world.delete_entity(d);
  tick();
  tick();
  EXPECT_FALSE(grid().is_blocked(3, 2));
  EXPECT_EQ(bodies().body_count(), 0u);
}

TEST_F(PhysicsFixture, RebuildFollowsEnabledAndTheCurrentTransform) {
  const ecs::Entity e = spawn({1, 1});
  tick();
  const BodyHandle first = *comp(e).body;

  world.get_mut<PhysicsComponent>(e)->enabled = false;
  world.get_mut<PhysicsComponent>(e)->rebuild = true;
  tick();
  EXPECT_FALSE(comp(e).body.has_value());
  EXPECT_FALSE(bodies().contains(first));
  EXPECT_FALSE(comp(e).rebuild);
  EXPECT_EQ(bodies().body_count(), 0u);

  transform(e).position.value = {30, 40};
  PhysicsComponent* c = world.get_mut<PhysicsComponent>(e);
  c->enabled = true;
  c->rebuild = true;
  tick();
  ASSERT_TRUE(comp(e).body.has_value());
  EXPECT_EQ(state(e).position, (Vec2{30, 40}));
  EXPECT_EQ(bodies().body_count(), 1u);
  EXPECT_EQ(world.fetch<BodyOwnerMap>().find(*comp(e).body)->entity, e);
}

TEST_F(PhysicsFixture, ReplacedOrReinsertedComponentsLeaveNoBodyBehind) {
  const ecs::Entity e = spawn({1, 1}, wall(1.0f));
  tick();
  EXPECT_EQ(bodies().body_count(), 1u);
  EXPECT_TRUE(grid().is_blocked(0, 0));

  // Replaced by a fresh component without a removal first.
  world.insert(e, new_physics_component());
  tick();
  EXPECT_EQ(bodies().body_count(), 1u);
  EXPECT_EQ(world.fetch<BodyOwnerMap>().owners.size(), 1u);
  EXPECT_EQ(state(e).status, BodyStatus::Dynamic);
  EXPECT_FALSE(grid().is_blocked(0, 0)) << "the old wall's cells are freed";

  // Inserted and asked to rebuild within one run.
  const ecs::Entity f = world.create_entity();
  world.insert(f, TransformComponent({9, 9}, 0));
  PhysicsComponent c = new_physics_component();
  c.rebuild = true;
  world.insert(f, c);
  world.get_mut<PhysicsComponent>(f);
  tick();
  EXPECT_EQ(bodies().body_count(), 2u);
  EXPECT_EQ(world.fetch<BodyOwnerMap>().owners.size(), 2u);
}

TEST_F(PhysicsFixture, IndexReusedInTheSameTickGetsOnlyTheNewBody) {
  const ecs::Entity old = spawn({1, 1}, wall(1.0f));
  tick();
  world.delete_entity(old);
  world.maintain();  // the index is free now
  const ecs::Entity fresh = spawn({50, 50});
  ASSERT_EQ(fresh.index, old.index);
  tick();
  EXPECT_EQ(bodies().body_count(), 1u);
  EXPECT_EQ(state(fresh).position, (Vec2{50, 50}));
  EXPECT_FALSE(grid().is_blocked(0, 0));
}

TEST_F(PhysicsFixture, AttachedChildFollowsItsParentsFrame) {
  const ecs::Entity parent = spawn({100, 100});
  const ecs::Entity child = spawn({0, 0});
  world.insert(child, hierarchy::ChildComponent{parent, {}});
  world.insert(child, ParentAttachedComponent{{10, 0}});
  tick();
  bodies().set_position(*comp(parent).body, {100, 100}, std::numbers::pi_v<float> / 2);
  tick();
  EXPECT_NEAR(state(child).position.x, 100.0f, 1e-4);
  EXPECT_NEAR(state(child).position.y, 110.0f, 1e-4);
  EXPECT_NEAR(state(child).angle, std::numbers::pi_v<float> / 2, 1e-5);
}

TEST_F(PhysicsFixture, SensorsGetAStaticBodyWhereTheEntityStoodWhenAdded) {
  const ecs::Entity door = world.create_entity();
  world.insert(door, TransformComponent({10, 10}, 0));
  world.insert(door, new_sensor_component());
  tick();
  const auto* s = world.get<SensorComponent>(door);
  ASSERT_TRUE(s->body.has_value());
  const BodyHandle first = *s->body;
  EXPECT_EQ(bodies().body(first)->status, BodyStatus::Static);
  EXPECT_EQ(world.fetch<BodyOwnerMap>().find(first)->mode, BodyMode::Sensor);

  transform(door).position.value = {50, 50};
  tick();
  EXPECT_EQ(bodies().body(first)->position, (Vec2{10, 10})) << "a sensor body never moves";

  // A ball walking in is noticed; with the body gone nothing is left behind.
  PhysicsComponent ball = new_physics_component();
  ball.shape = CollisionShape::circle(0.5f);
  spawn({10, 10}, ball);
  tick();  // the ball's body is built and stepped into the sensor
  bool noticed = false;
  for (const auto& ev : bodies().proximity_events()) noticed |= ev.body_a == first || ev.body_b == first;
  EXPECT_TRUE(noticed);

  world.remove<SensorComponent>(door);
  world.insert(door, new_sensor_component());
  tick();
  const BodyHandle second = *world.get<SensorComponent>(door)->body;
  EXPECT_FALSE(bodies().contains(first));
  EXPECT_EQ(bodies().body(second)->position, (Vec2{50, 50}));
  EXPECT_EQ(world.fetch<BodyOwnerMap>().owners.count(first), 0u);
}

TEST_F(PhysicsFixture, SensorAddedOverAPlayerWhoStoodStillNoticesThem) {
  PhysicsComponent ball = new_physics_component();
  ball.shape = CollisionShape::circle(0.5f);
  const ecs::Entity player = spawn({10, 10}, ball);
  for (int t = 0; t < 60; ++t) tick();  // three seconds without moving

  const ecs::Entity trap = world.create_entity();
  world.insert(trap, TransformComponent({10, 10}, 0));
  world.insert(trap, new_sensor_component());
  tick();  // the sensor body is built after the step
  tick();
  const BodyHandle sensor = *world.get<SensorComponent>(trap)->body;
  std::vector<ColliderHandle> near;
  bodies().colliders_in_proximity(bodies().colliders_of(sensor)[0], near);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(bodies().collider(near[0])->body, *comp(player).body);
}

// Each entity whose values the engine can't take gets no body and one log
// line, however often its body is asked for again.
TEST_F(PhysicsFixture, ValuesTheEngineCannotTakeAreRefusedAndLoggedOncePerEntity) {
  testing::MemoryLogCapture log;
  struct Case {
    const char* what;
    std::function<void(PhysicsComponent&, TransformComponent&)> edit;
    const char* reason;
  };
  const Case cases[] = {
      {"velocity nan", [](PhysicsComponent& c, TransformComponent&) { c.initial_velocity = {NAN, 0}; }, "velocity"},
      {"position nan", [](PhysicsComponent&, TransformComponent& t) { t.position.value = {NAN, 1}; }, "position"},
      {"position inf", [](PhysicsComponent&, TransformComponent& t) { t.position.value = {1, INFINITY}; }, "position"},
      {"angle nan", [](PhysicsComponent&, TransformComponent& t) { t.rotation.value = NAN; }, "angle"},
      {"radius nan", [](PhysicsComponent& c, TransformComponent&) { c.shape = CollisionShape::circle(NAN); }, "shape"},
      {"half extent inf",
       [](PhysicsComponent& c, TransformComponent&) { c.shape = CollisionShape::rectangle(INFINITY, 1); }, "shape"},
      {"mass nan", [](PhysicsComponent& c, TransformComponent&) { c.inertia = NAN; }, "mass"},
  };
  std::vector<ecs::Entity> refused;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    PhysicsComponent c = new_physics_component();
    TransformComponent t({10.0f * static_cast<float>(i), 0}, 0);
    cases[i].edit(c, t);
    const ecs::Entity e = world.create_entity();
    world.insert(e, t);
    world.insert(e, c);
    refused.push_back(e);
  }
  const ecs::Entity fine = spawn({100, 100});
  tick();
  for (ecs::Entity e : refused) comp(e).rebuild = true;
  tick();
  tick();
  EXPECT_TRUE(comp(fine).body.has_value());
  EXPECT_EQ(bodies().body_count(), 1u);
  const std::string text = log.text();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(comp(refused[i]).body.has_value()) << cases[i].what;
    const std::string name = fmt::format("{}", refused[i]);
    std::size_t lines = 0;
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << cases[i].what << "\n" << text;
    const auto line_start = text.find(name);
    if (line_start != std::string::npos) {
      EXPECT_NE(text.substr(line_start, text.find('\n', line_start) - line_start).find(cases[i].reason), std::string::npos)
          << cases[i].what << "\n" << text;
    }
  }
}

TEST_F(PhysicsFixture, AttachmentOrSensorThatIsNotFiniteIsRefusedAndLoggedOnce) {
  testing::MemoryLogCapture log;
  const ecs::Entity parent = spawn({100, 100});
  const ecs::Entity child = spawn({0, 0});
  world.insert(child, hierarchy::ChildComponent{parent, {}});
  world.insert(child, ParentAttachedComponent{{NAN, 0}});
  const ecs::Entity trap = world.create_entity();
  world.insert(trap, TransformComponent({NAN, 3}, 0));
  world.insert(trap, new_sensor_component());
  for (int t = 0; t < 3; ++t) tick();
  EXPECT_EQ(state(child).position, (Vec2{0, 0}));
  EXPECT_FALSE(world.get<SensorComponent>(trap)->body.has_value());
  const std::string text = log.text();
  for (ecs::Entity e : {child, trap}) {
    const std::string name = fmt::format("{}", e);
    const auto first = text.find(name);
    ASSERT_NE(first, std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find(name, first + 1), std::string::npos) << name << "\n" << text;
  }
}

TEST_F(PhysicsFixture, PredictedHistoryKeepsTheFiveNewestSamples) {
  PredictedTransformSystem predicted;
  const ecs::Entity e = world.create_entity();
  world.insert(e, TransformComponent({0, 0}, 0));
  world.insert(e, PredictedTransformComponent{});
  for (int t = 1; t <= 7; ++t) {
    world.fetch_mut<Time>().total = t;
    transform(e).position.value = {static_cast<float>(t), 0};
    predicted.run(world);
  }
  const auto& samples = world.get<PredictedTransformComponent>(e)->samples;
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_EQ(samples.front().time, 3.0);
  EXPECT_EQ(samples.back().time, 7.0);
  EXPECT_EQ(samples.back().position.x, 7.0f);
}

TEST(DamageToSpeed, PushAlongTheSourcesFacing) {
  const float q = std::numbers::pi_v<float> / 2;
  struct Case {
    float rate, max, rotation, damage;
    Vec2 velocity;
  };
  const Case cases[] = {
      {2, 100, 0, 30, {60, 0}},  {2, 100, 0, 80, {100, 0}}, {2, 100, q, 30, {0, 60}},
      {1, 100, 0, -10, {-10, 0}}, {1, 100, 0, 40, {40, 0}},
  };
  for (const auto& c : cases) {
    PhysicsWorld w;
    const BodyHandle b = w.insert_body({.linear_velocity = {5, 5}});
    ASSERT_TRUE(apply_damage_push(w, b, {c.rate, c.max}, c.rotation, c.damage));
    EXPECT_NEAR(w.body(b)->linear_velocity.x, c.velocity.x, 1e-3) << c.damage;
    EXPECT_NEAR(w.body(b)->linear_velocity.y, c.velocity.y, 1e-3) << c.damage;
  }
  PhysicsWorld w;
  EXPECT_FALSE(apply_damage_push(w, BodyHandle{3, 1}, {1, 1}, 0, 1));
  // A push that is not a finite velocity is not applied.
  const BodyHandle b = w.insert_body({.linear_velocity = {5, 5}});
  EXPECT_FALSE(apply_damage_push(w, b, {1, 100}, 0, NAN));
  EXPECT_FALSE(apply_damage_push(w, b, {1, 100}, NAN, 10));
  EXPECT_FALSE(apply_damage_push(w, b, {INFINITY, INFINITY}, 0, 10));
  EXPECT_EQ(w.body(b)->linear_velocity, (Vec2{5, 5}));
}

// The tick's hits push what carries a DamageToSpeedComponent along the
// attacker's facing; a hit on anything else, or from an attacker without a
// transform, moves nothing. The transform then follows the rolling body.
TEST_F(PhysicsFixture, DamageToSpeedPushesTheHitEntitiesAlongTheAttackersFacing) {
  world.register_component<DamageToSpeedComponent>();
  const ecs::Entity ball = spawn({10, 10});
  const ecs::Entity post = spawn({30, 10});  // no push component
  const ecs::Entity mute = spawn({50, 10});  // hit only by a gone attacker
  world.insert(ball, DamageToSpeedComponent{0.5f, 10.0f});
  world.insert(mute, DamageToSpeedComponent{0.5f, 10.0f});
  const ecs::Entity kicker = world.create_entity();
  world.insert(kicker, TransformComponent({10, 8}, std::numbers::pi_v<float> / 2));
  const ecs::Entity gone = world.create_entity();
  tick();  // builds the bodies
  world.delete_entity(gone);
  world.maintain();

  damage::DamageEvents hits;
  auto hit = [&](ecs::Entity from, ecs::Entity to, float amount) {
    damage::DamageEvent e;
    e.from = from;
    e.to = to;
    e.damage = amount;
    hits.events.push_back(e);
  };
  hit(kicker, ball, 8.0f);   // 0.5 x 8 = 4
  hit(kicker, ball, 30.0f);  // capped at 10; the last hit of the tick wins
  hit(kicker, post, 30.0f);
  hit(gone, mute, 30.0f);
  world.insert_resource(std::move(hits));
  DamageToSpeedSystem push;
  push.run(world);
  EXPECT_NEAR(state(ball).linear_velocity.x, 0.0f, 1e-4);
  EXPECT_NEAR(state(ball).linear_velocity.y, 10.0f, 1e-4);
  EXPECT_EQ(state(post).linear_velocity, (Vec2{0, 0}));
  EXPECT_EQ(state(mute).linear_velocity, (Vec2{0, 0}));
  EXPECT_TRUE(world.fetch<PerfStatistics>().records.contains("DamageToSpeedSystem"));

  tick();
  EXPECT_GT(transform(ball).position.value.y, 10.0f) << "the transform follows the rolling body";
  EXPECT_NEAR(transform(ball).position.value.x, 10.0f, 1e-4);

  // Without a damage list (no damage module) the step does nothing.
  ecs::World bare;
  bare.insert_resource(PerfStatistics{});
  push.run(bare);
}

}  // namespace physics_system_cases
}  // namespace velmoran::modules::physics
