// The hit fan and the distance between two bodies' shapes, on small worlds of
// static balls and walls owned by made-up entities.
#include "modules/physics/hit_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace velmoran::modules::physics {
namespace hit_geometry_cases {

const CollisionGroups kFanGroups = collision_groups_for(CollisionGroupKind::DefaultGroup);

struct FanWorld {
  PhysicsWorld world;
  BodyOwnerMap owners;
  std::vector<ecs::Entity> hit;

  // A static body of `shape` owned by `owner` in `mode`.
  BodyHandle add(ecs::Entity owner, Vec2 at, CollisionShape shape, BodyMode mode = BodyMode::Physics,
                 CollisionGroups groups = kFanGroups) {
    const BodyHandle b = world.insert_body({.position = at, .status = BodyStatus::Static});
    world.attach_collider(b, {std::move(shape), {}, groups, mode == BodyMode::Sensor});
    owners.owners[b] = {mode, owner};
    return b;
  }
  // A small ball `reach` away from the origin at `degrees` from +x.
  void add_at_angle(ecs::Entity owner, float degrees, float reach = 5.0f) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    add(owner, {reach * std::cos(r), reach * std::sin(r)}, CollisionShape::circle(0.3f));
  }

  const std::vector<ecs::Entity>& fan(HitFan f) {
    cast_hit_fan(world, owners, f, hit);
    return hit;
  }
};

ecs::Entity entity(std::uint32_t index, std::int32_t generation = 1) { return {index, generation}; }

bool contains(const std::vector<ecs::Entity>& list, ecs::Entity e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

TEST(HitFan, RayCountRoundsHalfAwayAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float angle, step;
    int count;
  };
  const Case cases[] = {
      {120, 24, 5},  {90, 10, 9},   {90, 18, 5}, {25, 10, 3},        {-25, 10, -3},
      {0, 0, 0},     {nan, 1, 0},   {1, 0, std::numeric_limits<int>::max()}, {-1, 0, std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_fan_ray_count(c.angle, c.step), c.count) << c.angle << " / " << c.step;
}

TEST(HitFan, RaysStartAtMinusHalfAndStopOneStepShortOfPlusHalf) {
  // 120 degrees in steps of 24: rays at -60, -36, -12, 12, 36 and straight ahead.
  struct Case {
    float degrees;
    bool hit;
  };
  const Case cases[] = {{-60, true}, {-36, true}, {-12, true}, {0, true},   {12, true},
                        {36, true},  {50, false}, {60, false}, {-70, false}, {180, false}};
  const Vec2 facings[] = {{1, 0}, {0, 1}};  // the fan turns with the actor
  for (const Vec2 facing : facings) {
    const float turn = std::atan2(facing.y, facing.x) * 180.0f / std::numbers::pi_v<float>;
    FanWorld w;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) w.add_at_angle(entity(i), cases[i].degrees + turn);
    const auto& hit = w.fan({.origin = {0, 0}, .direction = facing, .distance = 10, .angle = 120, .step = 24});
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(contains(hit, entity(i)), cases[i].hit) << cases[i].degrees << " facing " << turn;
    }
  }
}

TEST(HitFan, ReachLimitsTheRays) {
  FanWorld w;
  w.add_at_angle(entity(1), 0, 4.0f);
  w.add_at_angle(entity(2), 0, 6.0f);
  const auto& hit = w.fan({.direction = {1, 0}, .distance = 5, .angle = 90, .step = 10});
  EXPECT_EQ(hit, (std::vector<ecs::Entity>{entity(1)}));
}

TEST(HitFan, EachEntityOnceSortedByIndexThenGeneration) {
  FanWorld w;
  // A wall across the whole fan, met by every ray, made of two colliders'
  // bodies of one entity; two more entities listed out of order.
  w.add(entity(9, 2), {5, -2}, CollisionShape::rectangle(0.2f, 2));
  w.add(entity(9, 2), {5, 2}, CollisionShape::rectangle(0.2f, 2));
  w.add(entity(9, 1), {3, 0.5f}, CollisionShape::circle(0.2f));
  w.add(entity(4), {2, 0}, CollisionShape::circle(0.2f));
  const auto& hit = w.fan({.direction = {1, 0}, .distance = 10, .angle = 90, .step = 18});
  EXPECT_EQ(hit, (std::vector<ecs::Entity>{entity(4), entity(9, 1), entity(9, 2)}));
}

TEST(HitFan, SensorsUnownedBodiesAndBlacklistingCollidersAreNeverHit) {
  FanWorld w;
  const ecs::Entity area = entity(1);
  w.add(area, {3, 0}, CollisionShape::circle(1), BodyMode::Sensor);
  w.add_at_angle(area, 12, 6.0f);  // the same entity's solid body
  // An entity that is only a sensor, across the -12 degree ray.
  w.add(entity(6), {8 * std::cos(-0.21f), 8 * std::sin(-0.21f)}, CollisionShape::circle(1), BodyMode::Sensor);
  w.add(entity(2), {3, -3}, CollisionShape::circle(1), BodyMode::Physics,
        {.membership = 1, .whitelist = kAllGroups, .blacklist = 1u << 7});
  w.world.attach_collider(w.world.insert_body({.position = {4, 1}, .status = BodyStatus::Static}),
                          {CollisionShape::circle(0.5f), {}, kFanGroups, false});  // a map wall, no owner
  const auto& hit = w.fan({.direction = {1, 0}, .distance = 10, .angle = 120, .step = 24});
  EXPECT_EQ(hit, (std::vector<ecs::Entity>{area}));
}

TEST(HitFan, ZeroReachCastsAlongPlusXWhateverTheFacing) {
  FanWorld w;
  w.add(entity(1), {0.8f, 0}, CollisionShape::circle(0.3f));
  w.add(entity(2), {-0.8f, 0}, CollisionShape::circle(0.3f));
  // Angle 0 with step 0: no fan rays, only the one straight ahead.
  const auto& hit = w.fan({.direction = {-1, 0}, .distance = 0, .angle = 0, .step = 0});
  EXPECT_EQ(hit, (std::vector<ecs::Entity>{entity(1)}));
}

TEST(HitFan, TheActorsOwnColliderIsListed) {
  FanWorld w;
  w.add(entity(3), {0, 0}, CollisionShape::circle(0.5f));
  w.add(entity(5), {2, 0}, CollisionShape::circle(0.3f));
  const auto& hit = w.fan({.direction = {1, 0}, .distance = 3, .angle = 90, .step = 18});
  EXPECT_EQ(hit, (std::vector<ecs::Entity>{entity(3), entity(5)}));
}

TEST(HitFan, NonFiniteInputMeetsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  FanWorld w;
  w.add(entity(1), {2, 0}, CollisionShape::circle(1));
  const HitFan fans[] = {{.origin = {nan, 0}, .direction = {1, 0}, .distance = 3, .angle = 90, .step = 18},
                         {.direction = {nan, nan}, .distance = 3, .angle = 90, .step = 18},
                         {.direction = {1, 0}, .distance = inf, .angle = 90, .step = 18}};
  for (const HitFan& f : fans) EXPECT_TRUE(w.fan(f).empty());
}

PhysicsComponent component_on(PhysicsWorld& world, Vec2 at, CollisionShape shape, float angle = 0) {
  PhysicsComponent c = new_physics_component();
  c.shape = shape;
  c.body = world.insert_body({.position = at, .angle = angle});
  world.attach_collider(*c.body, {std::move(shape), {}, kFanGroups, false});
  return c;
}

TEST(ColliderDistance, GapBetweenShapesAtTheirBodies) {
  const float q = std::numbers::pi_v<float> / 4;
  struct Case {
    CollisionShape first;
    float first_angle;
    Vec2 second_at;
    float want;
  };
  const Case cases[] = {
      {CollisionShape::circle(1), 0, {1.5f, 0}, 0.0f},
      {CollisionShape::circle(1), 0, {2, 0}, 0.0f},
      {CollisionShape::circle(1), 0, {3, 0}, 1.0f},
      {CollisionShape::rectangle(1, 1), 0, {3, 0}, 1.0f},
      // Turned by 45 degrees the square's corner points at the ball.
      {CollisionShape::rectangle(1, 1), q, {3, 0}, 2.0f - std::numbers::sqrt2_v<float>},
  };
  for (const Case& c : cases) {
    PhysicsWorld world;
    const auto a = component_on(world, {0, 0}, c.first, c.first_angle);
    const auto b = component_on(world, c.second_at, CollisionShape::circle(1));
    EXPECT_NEAR(collider_distance(a, b, world), c.want, 1e-4) << c.second_at.x;
    EXPECT_NEAR(collider_distance(b, a, world), c.want, 1e-4) << c.second_at.x;
  }
}

TEST(ColliderDistance, UnmeasurableWithoutALiveBody) {
  PhysicsWorld world;
  const auto a = component_on(world, {0, 0}, CollisionShape::circle(1));
  auto b = component_on(world, {3, 0}, CollisionShape::circle(1));
  world.remove_body(*b.body);
  EXPECT_EQ(collider_distance(a, b, world), 3.4028235e38f);
  EXPECT_EQ(collider_distance(a, new_physics_component(), world), kUnmeasuredDistance);
  EXPECT_EQ(kUnmeasuredDistance, std::numeric_limits<float>::max());
}

}  // namespace hit_geometry_cases
}  // namespace velmoran::modules::physics
