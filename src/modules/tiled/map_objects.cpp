#include "modules/tiled/map_objects.h"

#include <algorithm>
#include <cmath>

#include "modules/tiled/tilemap.h"

namespace velmoran::tiled {
namespace {

double cross(GeoPoint o, GeoPoint a, GeoPoint b) {
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

}  // namespace

ObjectRole object_role(std::string_view type_text) {
  if (type_text.starts_with("zone:")) return ObjectRole::Zone;
  if (type_text == "collider") return ObjectRole::Collider;
  return ObjectRole::Other;
}

std::optional<ZoneType> zone_type_of(std::string_view type_text) {
  const std::size_t first = type_text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view name = type_text.substr(first + 1);
  name = name.substr(0, name.find(':'));
  auto type = parse_zone_type(name);
  if (!type) return std::nullopt;
  return *type;
}

GeoRect object_box(const MapObject& o) {
  switch (o.shape.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Ellipse:
      if (o.tile) return {{o.x, o.y}, {o.x + o.shape.width, o.y + o.shape.height}};
      return {{o.x, o.y - o.shape.height}, {o.x + o.shape.width, o.y}};
    case ShapeKind::Point:
      return {{o.shape.point.x, o.shape.point.y}, {o.shape.point.x, o.shape.point.y}};
    case ShapeKind::Polygon:
    case ShapeKind::Polyline: {
      GeoRect r{{o.x, o.y}, {o.x, o.y}};
      for (const Point& p : o.shape.points) {
        r.min = {std::min(r.min.x, o.x + p.x), std::min(r.min.y, o.y + p.y)};
        r.max = {std::max(r.max.x, o.x + p.x), std::max(r.max.y, o.y + p.y)};
      }
      return r;
    }
  }
  return {};
}

Expected<ZoneGeometry> zone_geometry(const MapObject& o) {
  switch (o.shape.kind) {
    case ShapeKind::Rectangle:
      return ZoneGeometry{object_box(o)};
    case ShapeKind::Point:
      return ZoneGeometry{GeoPoint{o.shape.point.x, o.shape.point.y}};
    case ShapeKind::Polygon: {
      GeoPolygon poly;
      for (const Point& p : o.shape.points) poly.ring.push_back({o.x + p.x, o.y + p.y});
      if (!poly.ring.empty() && !(poly.ring.front() == poly.ring.back())) poly.ring.push_back(poly.ring.front());
      return ZoneGeometry{std::move(poly)};
    }
    case ShapeKind::Ellipse:
    case ShapeKind::Polyline:
      break;
  }
  return fail(std::string(kUnsupportedShape));
}

std::vector<GeoPoint> convex_hull(std::vector<GeoPoint> pts) {
  std::sort(pts.begin(), pts.end(), [](GeoPoint a, GeoPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  std::vector<GeoPoint> hull(2 * pts.size());
  std::size_t k = 0;
  for (const GeoPoint& p : pts) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  hull.resize(k - 1);
  return hull;
}

Expected<ColliderShape> object_collider_shape(const MapObject& o) {
  ColliderShape shape;
  if (o.shape.kind == ShapeKind::Rectangle) {
    shape.kind = ColliderShape::Kind::Box;
    shape.half_width = o.shape.width / 2.0f;
    shape.half_height = o.shape.height / 2.0f;
    shape.dx = o.shape.width / 2.0f;
    // The position is the top-left corner, or the bottom-left one for tile objects.
    shape.dy = o.tile ? o.shape.height / 2.0f : -o.shape.height / 2.0f;
    return shape;
  }
  if (o.shape.kind == ShapeKind::Polygon) {
    std::vector<GeoPoint> pts;
    for (const Point& p : o.shape.points) pts.push_back({p.x, p.y});
    shape.kind = ColliderShape::Kind::ConvexPolygon;
    shape.hull = convex_hull(std::move(pts));
    if (shape.hull.size() < 3) return fail(std::string(kUnsupportedShape));
    return shape;
  }
  return fail(std::string(kUnsupportedShape));
}

ColliderPlacement collider_placement(const MapObject& o, const ColliderShape& shape) {
  const float angle = o.rotation * kDegreesToWorldRadians;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return {o.x + shape.dx * c - shape.dy * s, o.y + shape.dx * s + shape.dy * c, angle};
}

}  // namespace velmoran::tiled
