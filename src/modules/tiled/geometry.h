#pragma once
// Planar geometry of zones, in world units with y up: points, axis-aligned
// rectangles and polygons (one closed outer ring, no holes), with the
// containment and distance tests that zone readers ask for.
#include <string>
#include <variant>
#include <vector>

#include "modules/tiled/tmx.h"

namespace velmoran::tiled {

struct GeoPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const GeoPoint&) const = default;
};

struct GeoRect {
  GeoPoint min;
  GeoPoint max;
  bool operator==(const GeoRect&) const = default;
};

struct GeoPolygon {
  std::vector<GeoPoint> ring;  // closed: the last vertex repeats the first
  bool operator==(const GeoPolygon&) const = default;
};

using ZoneGeometry = std::variant<GeoPoint, GeoRect, GeoPolygon>;

// A point lies in a rectangle or polygon when it is inside or on the border;
// a point geometry contains only itself.
bool contains(const ZoneGeometry& geometry, GeoPoint p);
// Euclidean distance from p to the geometry; 0 inside.
float distance(const ZoneGeometry& geometry, GeoPoint p);
std::string debug_text(const ZoneGeometry& geometry);

}  // namespace velmoran::tiled
