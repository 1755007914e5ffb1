#pragma once
// Collision shapes and materials as plain, shareable values. A shape is
// immutable and shared by reference count, so copying a component that holds
// one is cheap and copies may live on several threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

struct Aabb {
  Vec2 min;
  Vec2 max;

  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
};

enum class ShapeKind : std::uint8_t { Circle, Rectangle, ConvexPolygon };

// The physics engine takes convex polygons of at most this many vertices.
inline constexpr std::size_t kMaxPieceVertices = 8;

class CollisionShape {
 public:
  // A rectangle with half extents (1, 1), the shape of a fresh component.
  CollisionShape();

  static CollisionShape circle(float radius);
  static CollisionShape rectangle(float half_width, float half_height);
  // The convex hull of the points, centred where the points are (relative to
  // the body origin). Nothing when the points span no area, or when a hull of
  // more than kMaxPieceVertices vertices would leave a piece of its fan
  // without area: the engine can't build such a piece.
  static std::optional<CollisionShape> convex_hull(std::span<const Vec2> points);

  ShapeKind kind() const { return data_->kind; }
  float radius() const { return data_->radius; }
  Vec2 half_extents() const { return data_->half_extents; }
  // Hull vertices in counter-clockwise order; empty for circles and rectangles.
  std::span<const Vec2> vertices() const { return data_->vertices; }
  // The convex pieces the engine builds a polygon from, each of at most
  // kMaxPieceVertices vertices: the hull itself, or a fan of pieces that
  // share its first vertex. Empty for circles and rectangles.
  std::span<const std::vector<Vec2>> pieces() const { return data_->pieces; }
  // Centre of mass in the body frame (the origin for circles and rectangles).
  Vec2 centroid() const { return data_->centroid; }

  // Bounding box of the shape placed at `position`, turned by `angle`.
  Aabb aabb(Vec2 position, float angle) const;

  // True when both share one value (copies of one component).
  bool shares_value_with(const CollisionShape& o) const { return data_ == o.data_; }

 private:
  struct Data {
    ShapeKind kind = ShapeKind::Rectangle;
    float radius = 0.0f;
    Vec2 half_extents{};
    std::vector<Vec2> vertices;
    std::vector<std::vector<Vec2>> pieces;
    Vec2 centroid{};
  };
  explicit CollisionShape(std::shared_ptr<const Data> d) : data_(std::move(d)) {}

  std::shared_ptr<const Data> data_;
};

// Surface properties of a collider. When two colliders touch, their
// coefficients are combined by averaging.
struct PhysicsMaterial {
  float restitution = 0.0f;
  float friction = 0.0f;
};

}  // namespace velmoran::modules::physics
