#include "modules/tiled/geometry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace velmoran::tiled {
namespace {

float segment_distance(GeoPoint p, GeoPoint a, GeoPoint b) {
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double len2 = abx * abx + aby * aby;
  double t = len2 > 0.0 ? ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = a.x + t * abx - p.x, dy = a.y + t * aby - p.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

bool on_segment(GeoPoint p, GeoPoint a, GeoPoint b) {
  const double cross = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
  if (cross != 0.0) return false;
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

bool polygon_contains(const std::vector<GeoPoint>& ring, GeoPoint p) {
  const std::size_t n = ring.size();
  if (n == 0) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const GeoPoint a = ring[i], b = ring[j];
    if (on_segment(p, a, b)) return true;
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x_cross = a.x + (double(p.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      if (p.x < x_cross) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

bool contains(const ZoneGeometry& geometry, GeoPoint p) {
  if (const auto* pt = std::get_if<GeoPoint>(&geometry)) return *pt == p;
  if (const auto* r = std::get_if<GeoRect>(&geometry)) {
    return p.x >= r->min.x && p.x <= r->max.x && p.y >= r->min.y && p.y <= r->max.y;
  }
  return polygon_contains(std::get<GeoPolygon>(geometry).ring, p);
}

float distance(const ZoneGeometry& geometry, GeoPoint p) {
  if (const auto* pt = std::get_if<GeoPoint>(&geometry)) return std::hypot(pt->x - p.x, pt->y - p.y);
  if (const auto* r = std::get_if<GeoRect>(&geometry)) {
    const float dx = std::max({r->min.x - p.x, 0.0f, p.x - r->max.x});
    const float dy = std::max({r->min.y - p.y, 0.0f, p.y - r->max.y});
    return std::hypot(dx, dy);
  }
  const auto& ring = std::get<GeoPolygon>(geometry).ring;
  if (ring.empty()) return INFINITY;
  if (polygon_contains(ring, p)) return 0.0f;
  float best = INFINITY;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    best = std::min(best, segment_distance(p, ring[j], ring[i]));
  }
  return best;
}

std::string debug_text(const ZoneGeometry& geometry) {
  if (const auto* pt = std::get_if<GeoPoint>(&geometry)) return fmt::format("Point({}, {})", pt->x, pt->y);
  if (const auto* r = std::get_if<GeoRect>(&geometry)) {
    return fmt::format("Rect(min: ({}, {}), max: ({}, {}))", r->min.x, r->min.y, r->max.x, r->max.y);
  }
  std::string text = "Polygon(";
  const auto& ring = std::get<GeoPolygon>(geometry).ring;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    text += fmt::format("{}({}, {})", i == 0 ? "" : ", ", ring[i].x, ring[i].y);
  }
  return text + ")";
}

}  // namespace velmoran::tiled
