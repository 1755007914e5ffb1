#pragma once
// Distances and contacts between two shapes, each placed at a position and
// turned by an angle. They need no world: callers place the shapes where
// bodies stand (collider_distance) or where something would stand (a
// placement test).
#include <optional>

#include "modules/physics/shape.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

struct ShapePose {
  Vec2 position{};
  float angle = 0.0f;  // radians
};

// The smallest gap between the two placed shapes: 0 when they touch or
// overlap. Nothing when a position or angle is not finite.
std::optional<float> shape_distance(const CollisionShape& a, ShapePose pose_a, const CollisionShape& b,
                                    ShapePose pose_b);

// The contact of two placed shapes, seen while they are at most `prediction`
// apart: its penetration depth, how far the shapes reach into each other
// (negative: the gap between them). Nothing when they are farther apart than
// `prediction` or a value is not finite. A polygon made of several convex
// pieces counts its deepest piece.
std::optional<float> contact_depth(const CollisionShape& a, ShapePose pose_a, const CollisionShape& b,
                                   ShapePose pose_b, float prediction);

}  // namespace velmoran::modules::physics
