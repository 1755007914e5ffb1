#include "modules/physics/shape.h"

#include <gtest/gtest.h>

#include <numbers>

namespace velmoran::modules::physics {
namespace shape_cases {

TEST(CollisionShape, DefaultIsTwoByTwoSquareAndCopiesShareTheValue) {
  const CollisionShape s;
  EXPECT_EQ(s.kind(), ShapeKind::Rectangle);
  EXPECT_EQ(s.half_extents(), (Vec2{1, 1}));
  const CollisionShape copy = s;
  EXPECT_TRUE(copy.shares_value_with(s));
  EXPECT_FALSE(CollisionShape().shares_value_with(s));
}

TEST(CollisionShape, BoundingBoxesAtZeroAndNinetyDegrees) {
  const float q = std::numbers::pi_v<float> / 2;
  struct Case {
    const char* what;
    CollisionShape shape;
    Vec2 at;
    float angle;
    Aabb expected;
  };
  const Case cases[] = {
      {"rect 0 deg", CollisionShape::rectangle(2, 1), {10, 10}, 0, {{8, 9}, {12, 11}}},
      {"rect 90 deg", CollisionShape::rectangle(2, 1), {10, 10}, q, {{9, 8}, {11, 12}}},
      {"rect -90 deg", CollisionShape::rectangle(2, 1), {10, 10}, -q, {{9, 8}, {11, 12}}},
      {"circle ignores angle", CollisionShape::circle(3), {1, 1}, 1.0f, {{-2, -2}, {4, 4}}},
      {"triangle 90 deg", *CollisionShape::convex_hull(std::vector<Vec2>{{0, 0}, {2, 0}, {0, 1}}), {0, 0}, q,
       {{-1, 0}, {0, 2}}},
  };
  for (const auto& c : cases) {
    const Aabb b = c.shape.aabb(c.at, c.angle);
    EXPECT_NEAR(b.min.x, c.expected.min.x, 1e-5) << c.what;
    EXPECT_NEAR(b.min.y, c.expected.min.y, 1e-5) << c.what;
    EXPECT_NEAR(b.max.x, c.expected.max.x, 1e-5) << c.what;
    EXPECT_NEAR(b.max.y, c.expected.max.y, 1e-5) << c.what;
  }
}

// Nine points along an arc of the given bend and one point 0.01 below the
// arc's ends: all ten are hull vertices. The hull has area through the lower
// point, but with a small bend the last piece of the fan (four arc points) has
// almost none.
std::vector<Vec2> ridge(float bend) {
  std::vector<Vec2> points;
  for (int k = 0; k <= 8; ++k) points.push_back({static_cast<float>(k), -bend * static_cast<float>((k - 4) * (k - 4))});
  points.push_back({4, -16 * bend - 0.01f});
  return points;
}

TEST(CollisionShape, ConvexHullDropsInnerAndRepeatedPointsAndRefusesFlatSets) {
  struct Case {
    const char* what;
    std::vector<Vec2> points;
    std::size_t vertices;  // 0: refused
  };
  const Case cases[] = {
      {"square with centre point", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, 4},
      {"repeated vertex", {{0, 0}, {2, 0}, {2, 0}, {0, 2}}, 3},
      {"collinear middle point dropped", {{0, 0}, {1, 0}, {2, 0}, {0, 2}}, 3},
      {"all on one line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0},
      {"two points", {{0, 0}, {1, 1}}, 0},
      {"no points", {}, 0},
      {"not finite", {{0, 0}, {1, 0}, {0, NAN}}, 0},
      // Hulls of more than eight vertices become a fan of pieces; each must have an area.
      {"ten points, a fan piece without area", ridge(1e-8f), 0},
      {"ten points, every fan piece with area", ridge(0.05f), 10},
  };
  for (const auto& c : cases) {
    const auto hull = CollisionShape::convex_hull(c.points);
    if (c.vertices == 0) {
      EXPECT_FALSE(hull.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(hull.has_value()) << c.what;
    EXPECT_EQ(hull->vertices().size(), c.vertices) << c.what;
  }
  const auto square = CollisionShape::convex_hull(std::vector<Vec2>{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  EXPECT_NEAR(square->centroid().x, 1.0f, 1e-5);
  EXPECT_NEAR(square->centroid().y, 1.0f, 1e-5);
}

}  // namespace shape_cases
}  // namespace velmoran::modules::physics
