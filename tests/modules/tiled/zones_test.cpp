// Tile properties, biomes, zone types, zone geometry and containment, and the
// zone and collider geometry of map objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/tiled/map_objects.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/zones.h"

namespace velmoran::tiled {
namespace zones_cases {

// Tolerance for coordinates that went through sine and cosine or pixel scaling; in float the
// cosine of 90 degrees is a tiny number rather than 0, so exact comparison would fail.
constexpr float kZoneEps = 1e-5f;

// A text that can't be converted leaves its field at the default and raises no error, so bad cases
// simply expect an untouched TileProperties.
TEST(TileProperties, ReadsTextsWithDefaultsFieldByField) {
  struct Case {
    PropertyTexts texts;
    TileProperties expected;
  };
  // Starts from the defaults and applies an edit, so a case names just the fields it expects to
  // change and keeps working if a default changes.
  auto props = [](auto edit) {
    TileProperties p;
    edit(p);
    return p;
  };
  // 3000000000 is above the 32-bit signed maximum of 2147483647, and 1.5 is not cut down to 1 for
  // a whole-number field. The biome is a number here, so the name "winter" is refused. Words for
  // booleans match in any letter case, unknown keys are ignored, and a friction of 2 is kept
  // without clamping.
  const std::vector<Case> cases = {
      {{{"speed", "1.5"}}, props([](TileProperties& p) { p.speed = 1.5f; })},
      {{{"temperature", "abc"}}, TileProperties{}},
      {{{"temperature", "3000000000"}}, TileProperties{}},
      {{{"temperature", "-40"}, {"radiation", "12"}}, props([](TileProperties& p) { p.temperature = -40; p.radiation = 12; })},
      {{{"temperature", "1.5"}}, TileProperties{}},
      {{{"allow_build", "true"}, {"allow_recover", "ON"}}, props([](TileProperties& p) { p.allow_build = p.allow_recover = true; })},
      {{{"allow_build", "maybe"}}, TileProperties{}},
      {{{"biom", "2"}}, props([](TileProperties& p) { p.biom = 2; })},
      {{{"biom", "winter"}}, TileProperties{}},
      {{{"friction", "2"}, {"other", "x"}}, props([](TileProperties& p) { p.friction = 2.0f; })},
      {{{"speed", "fast"}}, TileProperties{}},
      // The configuration's conversions: one leading sign, "+" included.
      {{{"speed", "+1.5"}}, props([](TileProperties& p) { p.speed = 1.5f; })},
      {{{"speed", "+-5"}}, TileProperties{}},
      {{{"temperature", "+-5"}}, TileProperties{}},
      {{{"radiation", "+7"}}, props([](TileProperties& p) { p.radiation = 7; })},
      {{{"friction", "-0.25"}}, props([](TileProperties& p) { p.friction = -0.25f; })},
      {{{"friction", "--0.25"}}, TileProperties{}},
      {{{"allow_recover", "Yes"}}, props([](TileProperties& p) { p.allow_recover = true; })},
  };
  for (const Case& c : cases) {
    // Taking begin() for the message relies on each case holding at least one text; an empty one
    // would need another message.
    EXPECT_EQ(read_tile_properties(c.texts), c.expected) << c.texts.begin()->first << "=" << c.texts.begin()->second;
  }
}

TEST(ZoneTexts, BiomesAndZoneTypesParseCaseInsensitively) {
  struct BiomCase {
    const char* text;
    std::optional<Biom> biom;
  };
  // The whole text must match: a plural or a leading space is refused, as nothing is trimmed.
  const BiomCase bioms[] = {{"summer", Biom::Summer}, {"Desert", Biom::Desert}, {"WINTER", Biom::Winter},
                            {"Swamp", Biom::Swamp},   {"swamps", std::nullopt}, {" desert", std::nullopt},
                            {"", std::nullopt}};
  for (const BiomCase& c : bioms) {
    auto b = parse_biom(c.text);
    EXPECT_EQ(b.has_value(), c.biom.has_value()) << c.text;
    // The check above is an EXPECT and lets the test go on after a mismatch, so both sides are
    // tested before either is dereferenced.
    if (b && c.biom) {
      EXPECT_EQ(*b, *c.biom);
    }
    if (!b) {
      EXPECT_EQ(b.error(), "no match");
    }
  }
  struct ZoneCase {
    const char* text;
    std::optional<ZoneType> type;
    const char* debug;
  };
  const ZoneCase zones[] = {{"normal", ZoneType::Normal, "Normal"},
                            {"Cold", ZoneType::Cold, "Cold"},
                            {"diamondspawnerzone", ZoneType::DiamondSpawnerZone, "DiamondSpawnerZone"},
                            {"forest", ZoneType::Forest, "Forest"},
                            {"HOT", ZoneType::Hot, "Hot"},
                            {"radiation", ZoneType::Radiation, "Radiation"},
                            {"lava", std::nullopt, ""}};
  for (const ZoneCase& c : zones) {
    auto t = parse_zone_type(c.text);
    // An ASSERT, unlike in the biome loop: past this line both sides agree on having a value, so
    // testing t alone is enough to dereference both.
    ASSERT_EQ(t.has_value(), c.type.has_value()) << c.text;
    if (t) {
      EXPECT_EQ(*t, *c.type);
      // debug_name gives the fixed spelling and not the text that was parsed: "HOT" comes back as
      // "Hot".
      EXPECT_EQ(debug_name(*t), c.debug);
    }
  }
}

// Stands in for the settings source. It ignores the key and returns the same value for any lookup,
// so the result depends on the text alone.
struct FakeSettings {
  std::string value;
  Expected<std::string> get_string(std::string_view) const { return value; }
};

TEST(ZoneTexts, ReadBiomReportsAnUnknownName) {
  EXPECT_EQ(*read_biom(FakeSettings{"Winter"}, "a.biom"), Biom::Winter);
  EXPECT_FALSE(read_biom(FakeSettings{"lava"}, "a.biom"));
}

TEST(ZoneGeometry, ContainmentAndDistance) {
  // Corners are given as minimum then maximum, and polygon rings repeat their first vertex at the
  // end. The cases below hold pointers to these objects, so they must outlive the table.
  const ZoneGeometry rect = GeoRect{{1, 4}, {3, 5}};
  const ZoneGeometry tri = GeoPolygon{{{0, 0}, {4, 0}, {0, 4}, {0, 0}}};
  const ZoneGeometry concave = GeoPolygon{{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}, {0, 0}}};
  const ZoneGeometry point = GeoPoint{2, 2};
  struct Case {
    const char* what;
    const ZoneGeometry* g;
    GeoPoint p;
    bool inside;
    float distance;
  };
  // Borders count as inside, with distance 0. From (6, 9) the nearest rectangle point is (3, 5), 3
  // and 4 away, hence 5. From (3, 3) the line x + y = 4 is (6 - 4) / sqrt(2) away. The notch point
  // (2, 3) lies inside the convex hull but outside the ring, 4 / sqrt(13) from the edge (2, 1)-(4,
  // 4), so a test against the hull would fail.
  const Case cases[] = {
      {"rect inside", &rect, {2, 4.5f}, true, 0},
      {"rect corner", &rect, {1, 4}, true, 0},
      {"rect left", &rect, {0, 4.5f}, false, 1},
      {"rect diagonal", &rect, {6, 9}, false, 5},
      {"triangle inside", &tri, {1, 1}, true, 0},
      {"triangle on edge", &tri, {2, 2}, true, 0},
      {"triangle vertex", &tri, {4, 0}, true, 0},
      {"triangle outside", &tri, {3, 3}, false, std::sqrt(2.0f)},
      {"concave notch", &concave, {2, 3}, false, 4.0f / std::sqrt(13.0f)},
      {"concave arm", &concave, {3.5f, 3}, true, 0},
      {"point itself", &point, {2, 2}, true, 0},
      {"point near", &point, {2, 3}, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contains(*c.g, c.p), c.inside) << c.what;
    EXPECT_NEAR(distance(*c.g, c.p), c.distance, 1e-4f) << c.what;
  }
}

TEST(ZoneGeometry, ZoneManagerKeepsZonesByTypeInOrder) {
  ZoneManager zm;
  zm.add_zone(ZoneType::Cold, GeoRect{{0, 0}, {1, 1}});
  zm.add_zone(ZoneType::Hot, GeoPoint{5, 5});
  zm.add_zone(ZoneType::Cold, GeoRect{{2, 2}, {3, 3}});
  ASSERT_EQ(zm.zones.size(), 2u);
  ASSERT_EQ(zm.zones.at(ZoneType::Cold).size(), 2u);
  EXPECT_EQ(std::get<GeoRect>(zm.zones.at(ZoneType::Cold)[1]).min, (GeoPoint{2, 2}));
  EXPECT_TRUE(zm.in_zone(ZoneType::Cold, {2.5f, 2.5f}));
  // (1.5, 1.5) lies in the gap between the two cold squares, so zones of one type are tested one
  // by one and not as a joined area.
  EXPECT_FALSE(zm.in_zone(ZoneType::Cold, {1.5f, 1.5f}));
  // A type that was not added must answer false rather than fail on the lookup, even at a point
  // another type covers.
  EXPECT_FALSE(zm.in_zone(ZoneType::Radiation, {0, 0}));
}

// Builds an unrotated or rotated rectangle without a tile. In world units y grows upwards and (x,
// y) is the top left corner, so the rectangle extends down from y.
MapObject rect_object(float x, float y, float w, float h, float rotation = 0) {
  MapObject o;
  o.x = x;
  o.y = y;
  o.rotation = rotation;
  o.shape.kind = ShapeKind::Rectangle;
  o.shape.width = w;
  o.shape.height = h;
  return o;
}

// The "zone:" prefix is case-sensitive while the name after it is not, and a further ":x" part is
// ignored. The role depends on the prefix alone: "zone:lava" is still a zone, just one without a
// known type, so callers must handle both answers.
TEST(MapObjects, RolesAndZoneTypesFromTypeTexts) {
  struct Case {
    const char* type;
    ObjectRole role;
    std::optional<ZoneType> zone;
  };
  const Case cases[] = {
      {"zone:cold", ObjectRole::Zone, ZoneType::Cold},   {"zone:cold:x", ObjectRole::Zone, ZoneType::Cold},
      {"zone:HOT", ObjectRole::Zone, ZoneType::Hot},     {"zone:", ObjectRole::Zone, std::nullopt},
      {"zone:lava", ObjectRole::Zone, std::nullopt},     {"Zone:cold", ObjectRole::Other, std::nullopt},
      {"collider", ObjectRole::Collider, std::nullopt},  {"Collider", ObjectRole::Other, std::nullopt},
      {"tree", ObjectRole::Other, std::nullopt},         {"", ObjectRole::Other, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(object_role(c.type), c.role) << c.type;
    if (c.role == ObjectRole::Zone) {
      EXPECT_EQ(zone_type_of(c.type), c.zone) << c.type;
    }
  }
}

TEST(MapObjects, ZoneGeometryOfEachShape) {
  const auto rect = zone_geometry(rect_object(1, 5, 2, 1));
  ASSERT_TRUE(rect);
  // The height is taken off y: 5 - 1 = 4 is the lower edge, and 1 + 2 = 3 the right one.
  EXPECT_EQ(std::get<GeoRect>(*rect), (GeoRect{{1, 4}, {3, 5}}));

  MapObject point;
  point.shape.kind = ShapeKind::Point;
  point.shape.point = {7, 8};
  EXPECT_EQ(std::get<GeoPoint>(*zone_geometry(point)), (GeoPoint{7, 8}));

  // The polygon's vertices are placed at the object's position and closed.
  MapObject poly;
  poly.x = 10;
  poly.y = 20;
  poly.shape.kind = ShapeKind::Polygon;
  poly.shape.points = {{0, 0}, {1, 0}, {1, -1}};
  // Copies the ring, because zone_geometry returns a temporary that is gone at the end of this
  // statement; a reference would dangle.
  const auto ring = std::get<GeoPolygon>(*zone_geometry(poly)).ring;
  EXPECT_EQ(ring, (std::vector<GeoPoint>{{10, 20}, {11, 20}, {11, 19}, {10, 20}}));
  poly.shape.points.push_back({0, 0});  // already closed: no second copy
  EXPECT_EQ(std::get<GeoPolygon>(*zone_geometry(poly)).ring.size(), 4u);

  for (ShapeKind kind : {ShapeKind::Ellipse, ShapeKind::Polyline}) {
    MapObject o = rect_object(0, 0, 1, 1);
    o.shape.kind = kind;
    auto g = zone_geometry(o);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error(), "not implemented: Unsupported shape form for zone");
  }
}

TEST(MapObjects, ColliderPlacementAtZeroAndNinetyDegrees) {
  struct Case {
    const char* what;
    MapObject object;
    bool tile;
    float x, y, angle;
  };
  // The object turns about its own position, clockwise for positive degrees, so 90 gives an angle
  // of -pi/2. For the plain rectangle the centre is offset by (1, -0.5), which turns into (-0.5,
  // -1) and lands at (0.5, 4). A tile object has its position at the bottom left, so its offset is
  // (1, 0.5), which turns into (0.5, -1) and lands at (1.5, 4).
  const Case cases[] = {
      {"rect 0", rect_object(1, 5, 2, 1, 0), false, 2.0f, 4.5f, 0.0f},
      {"rect 90", rect_object(1, 5, 2, 1, 90), false, 0.5f, 4.0f, -1.5707963f},
      {"rect -90", rect_object(1, 5, 2, 1, -90), false, 1.5f, 6.0f, 1.5707963f},
      {"tile 0", rect_object(1, 5, 2, 1, 0), true, 2.0f, 5.5f, 0.0f},
      {"tile 90", rect_object(1, 5, 2, 1, 90), true, 1.5f, 4.0f, -1.5707963f},
  };
  // Iterates by value because the table is const and the tile cases need a tile set on their
  // object. An empty TileRef is enough: its presence selects the bottom-left origin.
  for (Case c : cases) {
    if (c.tile) c.object.tile = TileRef{};
    auto shape = object_collider_shape(c.object);
    ASSERT_TRUE(shape) << c.what;
    EXPECT_EQ(shape->kind, ColliderShape::Kind::Box);
    EXPECT_FLOAT_EQ(shape->half_width, 1.0f);
    EXPECT_FLOAT_EQ(shape->half_height, 0.5f);
    const ColliderPlacement at = collider_placement(c.object, *shape);
    EXPECT_NEAR(at.x, c.x, kZoneEps) << c.what;
    EXPECT_NEAR(at.y, c.y, kZoneEps) << c.what;
    EXPECT_NEAR(at.angle, c.angle, kZoneEps) << c.what;
  }
}

TEST(MapObjects, PolygonCollidersUseTheHullAtThePosition) {
  MapObject poly;
  poly.x = 3;
  poly.y = 4;
  poly.shape.kind = ShapeKind::Polygon;
  // The points are not in outline order, and the path through them crosses itself. The hull
  // depends on the set of points alone, and all five are corners of it.
  poly.shape.points = {{0, 0}, {2, 0}, {1, 0.5f}, {2, -2}, {0, -2}};  // (1, 0.5) is outside the square
  auto shape = object_collider_shape(poly);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->kind, ColliderShape::Kind::ConvexPolygon);
  EXPECT_EQ(shape->hull.size(), 5u);
  const ColliderPlacement at = collider_placement(poly, *shape);
  // A polygon is placed at the object's position itself, not at a centre as boxes are.
  EXPECT_FLOAT_EQ(at.x, 3);
  EXPECT_FLOAT_EQ(at.y, 4);

  // Three points on one line have no hull with an area, so the shape is refused instead of giving
  // a flat collider.
  poly.shape.points = {{0, 0}, {1, 1}, {2, 2}};  // no area
  EXPECT_FALSE(object_collider_shape(poly));
  // Points are refused here although zone_geometry accepts them: a point can mark a zone but has
  // no extent to collide with.
  for (ShapeKind kind : {ShapeKind::Ellipse, ShapeKind::Polyline, ShapeKind::Point}) {
    MapObject o = rect_object(0, 0, 1, 1);
    o.shape.kind = kind;
    auto s = object_collider_shape(o);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "not implemented: Unsupported shape form for zone");
  }
}

// Follows one object from the file through loading to its zone, which ties together the pixel
// scale, the y flip and the closing of the ring.
TEST(MapObjects, FixtureZonesLandWhereTheEditorDrewThem) {
  // Tiled draws the polygon of object 4 at (32, 64) + its points; in world
  // units on the 256-pixel-high map that is (0.32, 1.92), (0.42, 1.72), (0.27, 1.72).
  auto tm = load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(tm) << tm.error();
  const MapObject& pond = tm->objects[3];
  // Guards the fixed index: if the fixture's object order changes, the test stops here and doesn't
  // measure some other object.
  ASSERT_EQ(pond.type, "zone:radiation");
  auto g = zone_geometry(pond);
  ASSERT_TRUE(g);
  EXPECT_TRUE(contains(*g, {0.32f, 1.8f}));
  // Above the top vertex at y 1.92, so outside. The point before it, at 1.8, lies between that
  // vertex and the base at 1.72.
  EXPECT_FALSE(contains(*g, {0.32f, 2.5f}));
  const auto& ring = std::get<GeoPolygon>(*g).ring;
  ASSERT_EQ(ring.size(), 4u);
  // The second vertex is at pixel (32 + 10, 64 + 20) = (42, 84). At 100 pixels to a unit, with y
  // flipped, that is 0.42 and (256 - 84) / 100 = 1.72.
  EXPECT_NEAR(ring[1].x, 0.42f, kZoneEps);
  EXPECT_NEAR(ring[1].y, 1.72f, kZoneEps);
}

}  // namespace zones_cases
}  // namespace velmoran::tiled
