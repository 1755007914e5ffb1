// Gaps and contact depths between placed shapes, and the body operations the
// character steps use: waking, turning about the centre of mass, mass.
#include "modules/physics/shape_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "modules/physics/world.h"

namespace velmoran::modules::physics {
namespace shape_queries_cases {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;
const CollisionGroups kBodyGroups = collision_groups_for(CollisionGroupKind::DefaultGroup);

CollisionShape square_off_centre() {
  const std::vector<Vec2> points{{1, -0.5f}, {2, -0.5f}, {2, 0.5f}, {1, 0.5f}};
  return *CollisionShape::convex_hull(points);
}

TEST(ContactDepth, OverlapIsPositiveGapNegativeAndNothingBeyondThePrediction) {
  const auto ball = CollisionShape::circle(1);
  const auto small_ball = CollisionShape::circle(0.5f);
  const auto square = CollisionShape::rectangle(1, 1);
  const auto wide = CollisionShape::rectangle(2, 1);
  const auto stick = CollisionShape::rectangle(1, 0.1f);
  struct Case {
    const char* name;
    CollisionShape a;
    ShapePose pa;
    CollisionShape b;
    ShapePose pb;
    std::optional<float> depth;
  };
  const Case cases[] = {
      {"balls overlapping", ball, {}, ball, {{1.5f, 0}}, 0.5f},
      {"balls on one centre", ball, {}, small_ball, {}, 1.5f},
      {"balls apart within the prediction", ball, {}, ball, {{2.5f, 0}}, -0.5f},
      {"balls beyond the prediction", ball, {}, ball, {{3.5f, 0}}, std::nullopt},
      {"squares overlapping by 0.2", square, {}, square, {{1.8f, 0}}, 0.2f},
      {"squares overlapping by 0.05", square, {}, square, {{1.95f, 0.5f}}, 0.05f},
      {"ball centre inside a rectangle", wide, {}, small_ball, {{0, 0.8f}}, 0.7f},
      {"ball past a rectangle's corner", square, {}, small_ball, {{1.3f, 1.3f}}, 0.5f - 0.3f * std::numbers::sqrt2_v<float>},
      {"stick turned upright reaches the ball", stick, {{}, kQuarter}, small_ball, {{0, 1.2f}}, 0.3f},
      {"stick lying flat misses it", stick, {}, small_ball, {{0, 1.2f}}, -0.6f},
      {"polygon off its body origin", square_off_centre(), {}, small_ball, {{2.2f, 0}}, 0.3f},
  };
  for (const Case& c : cases) {
    const auto depth = contact_depth(c.a, c.pa, c.b, c.pb, 1.0f);
    ASSERT_EQ(depth.has_value(), c.depth.has_value()) << c.name;
    if (depth) { EXPECT_NEAR(*depth, *c.depth, 1e-4) << c.name; }
    // The same contact seen from the other shape.
    const auto back = contact_depth(c.b, c.pb, c.a, c.pa, 1.0f);
    ASSERT_EQ(back.has_value(), c.depth.has_value()) << c.name;
    if (back) { EXPECT_NEAR(*back, *c.depth, 1e-4) << c.name; }
  }
}

TEST(ContactDepth, NonFiniteValuesGiveNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto ball = CollisionShape::circle(1);
  EXPECT_FALSE(contact_depth(ball, {{nan, 0}}, ball, {}, 1.0f));
  EXPECT_FALSE(contact_depth(ball, {{}, inf}, ball, {}, 1.0f));
  EXPECT_FALSE(contact_depth(ball, {}, ball, {}, nan));
  EXPECT_FALSE(shape_distance(ball, {}, ball, {{0, -inf}}));
}

TEST(ShapeDistance, ZeroWhenOverlappingElseTheGap) {
  const auto ball = CollisionShape::circle(1);
  const auto square = CollisionShape::rectangle(1, 1);
  EXPECT_EQ(*shape_distance(ball, {}, ball, {{1.5f, 0}}), 0.0f);
  EXPECT_NEAR(*shape_distance(ball, {}, ball, {{3, 0}}), 1.0f, 1e-5);
  EXPECT_NEAR(*shape_distance(square, {}, square, {{3, 3}}), std::numbers::sqrt2_v<float>, 1e-4);
  EXPECT_NEAR(*shape_distance(square_off_centre(), {{}, kQuarter}, ball, {{0, 4}}), 1.0f, 1e-4);
}

TEST(PhysicsBody, TurnAboutTheCentreOfMassKeepsTheCentreInPlace) {
  PhysicsWorld w;
  const auto off = w.insert_body({.position = {0, 0}});
  w.attach_collider(off, {square_off_centre(), {}, kBodyGroups, false});
  const auto ball = w.insert_body({.position = {5, 5}, .angle = 0.5f});
  w.attach_collider(ball, {CollisionShape::circle(0.5f), {}, kBodyGroups, false});

  ASSERT_TRUE(w.turn_about_center(off, kQuarter));
  const auto turned = *w.body(off);
  EXPECT_NEAR(turned.angle, kQuarter, 1e-5);
  EXPECT_NEAR(turned.world_center.x, 1.5f, 1e-5);
  EXPECT_NEAR(turned.world_center.y, 0.0f, 1e-5);
  EXPECT_NEAR(turned.position.x, 1.5f, 1e-5);
  EXPECT_NEAR(turned.position.y, -1.5f, 1e-5);

  ASSERT_TRUE(w.turn_about_center(ball, -1.0f));
  EXPECT_NEAR(w.body(ball)->angle, -0.5f, 1e-5);
  EXPECT_NEAR(w.body(ball)->position.x, 5.0f, 1e-5);
  EXPECT_NEAR(w.body(ball)->position.y, 5.0f, 1e-5);

  EXPECT_FALSE(w.turn_about_center(ball, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_NEAR(w.body(ball)->angle, -0.5f, 1e-5);
  w.remove_body(ball);
  EXPECT_FALSE(w.turn_about_center(ball, 1.0f));
  EXPECT_FALSE(w.wake(ball));
}

TEST(PhysicsBody, SleepingBodyWakesWhenWokenOrTurned) {
  PhysicsWorld w;
  const auto body = w.insert_body({.position = {0, 0}});
  w.attach_collider(body, {CollisionShape::circle(0.5f), {}, kBodyGroups, false});
  const auto fall_asleep = [&] {
    for (int i = 0; i < 40 && w.body(body)->awake; ++i) w.step(0.05f);
    return !w.body(body)->awake;
  };
  ASSERT_TRUE(fall_asleep());
  EXPECT_TRUE(w.wake(body));
  EXPECT_TRUE(w.body(body)->awake);
  ASSERT_TRUE(fall_asleep());
  EXPECT_TRUE(w.turn_about_center(body, 0.3f));
  EXPECT_TRUE(w.body(body)->awake);
}

TEST(PhysicsBody, MassIsTheGivenMassWhateverTheStatus) {
  PhysicsWorld w;
  const auto heavy = w.insert_body({.position = {0, 0}, .mass = 2.5f});
  w.attach_collider(heavy, {CollisionShape::circle(0.5f), {}, kBodyGroups, false});
  const auto rock = w.insert_body({.position = {3, 0}, .mass = 0.0f});
  EXPECT_EQ(w.body(heavy)->mass, 2.5f);
  EXPECT_EQ(w.body(rock)->mass, 0.0f);
  w.set_status(heavy, BodyStatus::Static);
  EXPECT_EQ(w.body(heavy)->mass, 2.5f);
  EXPECT_EQ(w.body(heavy)->status, BodyStatus::Static);
  EXPECT_TRUE(w.body(heavy)->awake);
}

}  // namespace shape_queries_cases
}  // namespace velmoran::modules::physics
