#include "modules/physics/shape_queries.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmoran::modules::physics {
namespace {

// A convex core (a point, a rectangle or a polygon piece) with the radius
// that rounds it: a circle is a point of radius r.
struct Core {
  std::array<b2Vec2, kMaxPieceVertices> vertices;
  int count = 0;
  float radius = 0.0f;
};

bool pose_is_finite(ShapePose p) {
  return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.angle);
}

b2Transform transform_of(ShapePose p) { return b2Transform(b2Vec2(p.position.x, p.position.y), b2Rot(p.angle)); }

// Calls `f` with every convex core of the shape.
template <class F>
void for_each_core(const CollisionShape& shape, F&& f) {
  Core core;
  switch (shape.kind()) {
    case ShapeKind::Circle:
      core.vertices[0] = b2Vec2(0.0f, 0.0f);  // b2Vec2 starts unset
      core.count = 1;
      core.radius = std::max(shape.radius(), 0.0f);
      f(core);
      return;
    case ShapeKind::Rectangle: {
      const float hx = std::abs(shape.half_extents().x);
      const float hy = std::abs(shape.half_extents().y);
      core.vertices = {b2Vec2(-hx, -hy), b2Vec2(hx, -hy), b2Vec2(hx, hy), b2Vec2(-hx, hy)};
      core.count = 4;
      f(core);
      return;
    }
    case ShapeKind::ConvexPolygon:
      for (const auto& piece : shape.pieces()) {
        core.count = static_cast<int>(piece.size());
        for (int i = 0; i < core.count; ++i) core.vertices[i] = b2Vec2(piece[i].x, piece[i].y);
        f(core);
      }
      return;
  }
}

// The largest separation of `b` from the faces of `a` (counter-clockwise
// vertices): negative while b reaches behind every face, that is overlaps.
float face_separation(const Core& a, const b2Transform& xa, const Core& b, const b2Transform& xb) {
  float best = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < a.count && a.count >= 3; ++i) {
    const b2Vec2 v0 = b2Mul(xa, a.vertices[i]);
    const b2Vec2 v1 = b2Mul(xa, a.vertices[(i + 1) % a.count]);
    b2Vec2 normal(v1.y - v0.y, v0.x - v1.x);
    if (normal.Normalize() < b2_epsilon) continue;
    float s = std::numeric_limits<float>::infinity();
    for (int j = 0; j < b.count; ++j) s = std::min(s, b2Dot(normal, b2Mul(xb, b.vertices[j]) - v0));
    best = std::max(best, s);
  }
  return best;
}

// Distance between the two rounded cores, negative by the depth when they overlap.
float signed_distance(const Core& a, const b2Transform& xa, const Core& b, const b2Transform& xb) {
  b2DistanceInput input;
  input.proxyA.Set(a.vertices.data(), a.count, 0.0f);
  input.proxyB.Set(b.vertices.data(), b.count, 0.0f);
  input.transformA = xa;
  input.transformB = xb;
  input.useRadii = false;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput output;
  b2Distance(&output, &cache, &input);
  float core_gap = output.distance;
  if (!(core_gap > 0.0f)) {
    // The cores overlap: in the plane the shortest way out of two convex
    // cores runs along a face normal of one of them.
    const float sep = std::max(face_separation(a, xa, b, xb), face_separation(b, xb, a, xa));
    core_gap = std::isfinite(sep) ? std::min(sep, 0.0f) : 0.0f;
  }
  return core_gap - a.radius - b.radius;
}

std::optional<float> smallest_signed_distance(const CollisionShape& a, ShapePose pose_a, const CollisionShape& b,
                                              ShapePose pose_b) {
  if (!pose_is_finite(pose_a) || !pose_is_finite(pose_b)) return std::nullopt;
  const b2Transform xa = transform_of(pose_a);
  const b2Transform xb = transform_of(pose_b);
  std::optional<float> best;
  for_each_core(a, [&](const Core& ca) {
    for_each_core(b, [&](const Core& cb) {
      const float d = signed_distance(ca, xa, cb, xb);
      if (!best || d < *best) best = d;
    });
  });
  if (best && std::isnan(*best)) return std::nullopt;
  return best;
}

}  // namespace

std::optional<float> shape_distance(const CollisionShape& a, ShapePose pose_a, const CollisionShape& b,
                                    ShapePose pose_b) {
  const auto d = smallest_signed_distance(a, pose_a, b, pose_b);
  if (!d) return std::nullopt;
  return std::max(*d, 0.0f);
}

std::optional<float> contact_depth(const CollisionShape& a, ShapePose pose_a, const CollisionShape& b,
                                   ShapePose pose_b, float prediction) {
  if (std::isnan(prediction)) return std::nullopt;
  const auto d = smallest_signed_distance(a, pose_a, b, pose_b);
  if (!d || *d > prediction) return std::nullopt;
  return -*d;
}

}  // namespace velmoran::modules::physics
