#include "modules/physics/shape.h"

#include <algorithm>
#include <cmath>

namespace velmoran::modules::physics {
namespace {

float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Points closer than this are one vertex; the engine would weld them anyway.
constexpr float kWeldDistance = 0.0025f;
// A hull, and each piece of it, needs at least this area; the engine stops
// the process on a polygon whose area it finds to be nearly zero.
constexpr double kMinArea = 1e-5;

// Area of a convex polygon given counter-clockwise, taken about its first
// vertex as the engine does; NaN or infinite when the numbers overflow.
double polygon_area(std::span<const Vec2> v) {
  double area2 = 0.0;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    const double ax = double(v[i].x) - v[0].x, ay = double(v[i].y) - v[0].y;
    const double bx = double(v[i + 1].x) - v[0].x, by = double(v[i + 1].y) - v[0].y;
    area2 += ax * by - ay * bx;
  }
  return area2 * 0.5;
}

// The fan of pieces of a hull: pieces of up to kMaxPieceVertices vertices
// that share the first vertex, each next piece starting at the last vertex
// of the one before.
std::vector<std::vector<Vec2>> fan_pieces(const std::vector<Vec2>& hull) {
  std::vector<std::vector<Vec2>> pieces;
  for (std::size_t start = 1; start + 1 < hull.size(); start += kMaxPieceVertices - 2) {
    std::vector<Vec2>& piece = pieces.emplace_back();
    piece.push_back(hull[0]);
    for (std::size_t i = start; i < hull.size() && piece.size() < kMaxPieceVertices; ++i) piece.push_back(hull[i]);
  }
  return pieces;
}

}  // namespace

CollisionShape::CollisionShape() : CollisionShape(rectangle(1.0f, 1.0f)) {}

CollisionShape CollisionShape::circle(float radius) {
  auto d = std::make_shared<Data>();
  d->kind = ShapeKind::Circle;
  d->radius = radius;
  return CollisionShape(std::move(d));
}

CollisionShape CollisionShape::rectangle(float half_width, float half_height) {
  auto d = std::make_shared<Data>();
  d->kind = ShapeKind::Rectangle;
  d->half_extents = {half_width, half_height};
  return CollisionShape(std::move(d));
}

std::optional<CollisionShape> CollisionShape::convex_hull(std::span<const Vec2> points) {
  std::vector<Vec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    const bool near = std::any_of(pts.begin(), pts.end(), [&](Vec2 q) { return distance(p, q) < kWeldDistance; });
    if (!near) pts.push_back(p);
  }
  if (pts.size() < 3) return std::nullopt;
  std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });

  // Monotone chain; collinear points are dropped (cross <= 0 pops).
  std::vector<Vec2> hull(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k - 1);
  if (hull.size() < 3) return std::nullopt;

  float area2 = 0.0f;
  Vec2 c{};
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Vec2 a = hull[i];
    const Vec2 b = hull[(i + 1) % hull.size()];
    const float w = a.x * b.y - b.x * a.y;
    area2 += w;
    c = c + (a + b) * w;
  }
  const Vec2 centroid = c * (1.0f / (3.0f * area2));
  if (!(area2 * 0.5f >= kMinArea) || !std::isfinite(centroid.x) || !std::isfinite(centroid.y)) return std::nullopt;

  std::vector<std::vector<Vec2>> pieces = fan_pieces(hull);
  for (const auto& piece : pieces) {
    if (!(polygon_area(piece) >= kMinArea)) return std::nullopt;
  }

  auto d = std::make_shared<Data>();
  d->kind = ShapeKind::ConvexPolygon;
  d->vertices = std::move(hull);
  d->pieces = std::move(pieces);
  d->centroid = centroid;
  return CollisionShape(std::move(d));
}

Aabb CollisionShape::aabb(Vec2 position, float angle) const {
  switch (data_->kind) {
    case ShapeKind::Circle: {
      const float r = data_->radius;
      return {{position.x - r, position.y - r}, {position.x + r, position.y + r}};
    }
    case ShapeKind::Rectangle: {
      const float c = std::fabs(std::cos(angle));
      const float s = std::fabs(std::sin(angle));
      const Vec2 h = data_->half_extents;
      const Vec2 e{c * h.x + s * h.y, s * h.x + c * h.y};
      return {position - e, position + e};
    }
    case ShapeKind::ConvexPolygon: {
      Aabb box{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
      for (Vec2 v : data_->vertices) {
        const Vec2 p = position + rotate(v, angle);
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
      }
      return box;
    }
  }
  return {position, position};
}

}  // namespace velmoran::modules::physics
