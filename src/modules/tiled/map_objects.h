#pragma once
// What a map object becomes: a zone, a static collider or an entity, and the
// geometry each of them takes from the object's converted shape.
#include <string>
#include <string_view>
#include <vector>

#include "modules/tiled/geometry.h"
#include "modules/tiled/tmx.h"
#include "modules/tiled/zones.h"
#include "utils/expected.h"

namespace velmoran::tiled {

inline constexpr std::string_view kUnsupportedShape = "not implemented: Unsupported shape form for zone";

enum class ObjectRole { Zone, Collider, Other };

// "zone:" (case-sensitive) makes a zone, "collider" exactly a static collider;
// any other text is left to the entity kinds (or to nothing).
ObjectRole object_role(std::string_view type_text);

// The zone type named by "zone:<name>[:...]", or nothing for an unknown name.
std::optional<ZoneType> zone_type_of(std::string_view type_text);

// The zone geometry of a converted object: a rectangle spans its box, a
// polygon its vertices placed at the object's position, a point itself.
// Ellipses and polylines are refused with kUnsupportedShape.
Expected<ZoneGeometry> zone_geometry(const MapObject& object);

// The world-space box of a converted object: the rectangle or ellipse from its
// top-left corner (bottom-left for tile objects), polygons and polylines over
// their vertices, a point as the point itself.
GeoRect object_box(const MapObject& object);

// Collider shape of a converted object, in the body's frame, plus the offset of
// the body from the object's position (before rotation).
struct ColliderShape {
  enum class Kind { Box, ConvexPolygon } kind = Kind::Box;
  float half_width = 0.0f;   // box
  float half_height = 0.0f;
  std::vector<GeoPoint> hull;  // convex polygon, counter-clockwise, no repeated vertex
  float dx = 0.0f;
  float dy = 0.0f;
};

// Rectangles give a box, polygons the convex hull of their points; ellipses,
// polylines and points are refused with kUnsupportedShape, and so is a polygon
// whose hull has no area.
Expected<ColliderShape> object_collider_shape(const MapObject& object);

// Where the body of a collider stands: the object's position plus the offset
// turned by the object's rotation, and the rotation in world radians.
struct ColliderPlacement {
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
};
ColliderPlacement collider_placement(const MapObject& object, const ColliderShape& shape);

// Convex hull (counter-clockwise, collinear points dropped).
std::vector<GeoPoint> convex_hull(std::vector<GeoPoint> points);

}  // namespace velmoran::tiled
