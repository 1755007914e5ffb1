// The tile map: object conversion to world units, cells and tile properties
// keyed by global id, property texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/tiled/tilemap.h"

namespace velmoran::tiled {
namespace tilemap_cases {

constexpr float kEps = 1e-5f;

TileMap load(const std::string& name) {
  auto tm = load_tiled_map("fixtures/maps/" + name);
  EXPECT_TRUE(tm) << (tm ? "" : tm.error());
  return tm ? std::move(*tm) : TileMap{};
}

TEST(Tilemap, ConvertsObjectsToWorldUnits) {
  // 10 x 8 map of 32-pixel tiles: H = 256 pixels.
  const TileMap tm = load("map_csv.tmx");
  ASSERT_EQ(tm.objects.size(), 8u);  // 7 top-level objects + 1 in a group; none from the group in a group
  struct Case {
    std::uint32_t id;
    float x, y;
  };
  const Case positions[] = {{1, 0.64f, 2.24f}, {2, 0.96f, 1.92f}, {3, 0.0f, 0.0f}, {4, 0.32f, 1.92f},
                            {5, 1.6f, 1.28f},  {6, 2.0f, 2.16f},  {7, 0.1f, 2.46f}, {8, 0.0f, 2.56f}};
  for (std::size_t i = 0; i < tm.objects.size(); ++i) {
    const MapObject& o = tm.objects[i];
    EXPECT_EQ(o.id, positions[i].id);
    EXPECT_NEAR(o.x, positions[i].x, kEps) << "object " << o.id;
    EXPECT_NEAR(o.y, positions[i].y, kEps) << "object " << o.id;
  }
  // Rectangle sizes are converted, the raw width and height are not.
  EXPECT_NEAR(tm.objects[0].shape.width, 0.64f, kEps);
  EXPECT_NEAR(tm.objects[0].shape.height, 0.32f, kEps);
  EXPECT_FLOAT_EQ(tm.objects[0].width, 64.0f);
  // A point shape at (0, 256) is the world origin.
  EXPECT_NEAR(tm.objects[2].shape.point.x, 0.0f, kEps);
  EXPECT_NEAR(tm.objects[2].shape.point.y, 0.0f, kEps);
  // Polygon points stay offsets from the position, with y flipped.
  const std::vector<Point>& pts = tm.objects[3].shape.points;
  ASSERT_EQ(pts.size(), 3u);
  const Point expected[] = {{0.0f, 0.0f}, {0.1f, -0.2f}, {-0.05f, -0.2f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(pts[i].x, expected[i].x, kEps);
    EXPECT_NEAR(pts[i].y, expected[i].y, kEps);
  }
}

TEST(Tilemap, CellsListGlobalIdsOncePerCellInLayerOrder) {
  for (const char* name : {"map_csv.tmx", "map_zlib.tmx"}) {
    SCOPED_TRACE(name);
    const TileMap tm = load(name);
    struct Case {
      CellCoord cell;
      std::vector<std::uint32_t> gids;
    };
    // Tiled row y is grid row 7 - y. The group's tile layer adds nothing.
    const Case cases[] = {
        {{0, 7}, {2}},     // flipped tile, flips ignored
        {{1, 7}, {1, 3}},  // two layers, two tiles, in layer order
        {{2, 7}, {1}},     // the same tile twice: listed once
        {{9, 3}, {5}},     // the second tileset's local id 0
        {{3, 1}, {1}},
    };
    for (const Case& c : cases) {
      const auto ids = tm.cells.at(c.cell);
      EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.end()), c.gids) << c.cell.column << "," << c.cell.row;
    }
    EXPECT_FALSE(tm.cells.contains(CellCoord{0, 0}));  // the empty Tiled bottom row
    for (CellCoord outside : {CellCoord{-1, 7}, CellCoord{10, 7}, CellCoord{0, 8}, CellCoord{3, -1}}) {
      EXPECT_TRUE(tm.cells.at(outside).empty()) << outside.column << "," << outside.row;
    }
    EXPECT_EQ(tm.cells.size(), 10u * 8u - 8u);
  }
}

TEST(Tilemap, TilePropertiesAreKeyedByGlobalId) {
  const TileMap tm = load("map_gzip.tmx");
  // gid 2 has only a colour property, gid 4 no tile entry: neither gets a record.
  EXPECT_EQ(tm.tile_properties.size(), 3u);
  TileProperties grass;
  grass.speed = 1.5f;
  grass.friction = 0.25f;
  grass.temperature = -3;
  grass.allow_build = true;
  TileProperties sand;
  sand.radiation = 7;
  sand.biom = 1;
  sand.allow_recover = true;
  // Local id 0 of the second tileset must not take the first tileset's local id 0.
  TileProperties marks;
  marks.speed = 2.5f;
  marks.biom = 3;
  EXPECT_EQ(tm.tile_properties.at(1), grass);
  EXPECT_EQ(tm.tile_properties.at(3), sand);
  EXPECT_EQ(tm.tile_properties.at(5), marks);

  struct Case {
    float x, y;
    const TileProperties* expected;
  };
  const Case at[] = {
      {0.1f, 2.5f, nullptr},   // cell (0, 7): gid 2 has no record
      {0.4f, 2.5f, &grass},    // cell (1, 7): gid 1 comes before gid 3
      {2.9f, 1.0f, &marks},    // cell (9, 3)
      {0.5f, 0.1f, nullptr},   // cell (1, 0): no tile
      {-5.0f, 1.0f, nullptr},  // outside the map
  };
  for (const Case& c : at) {
    const TileProperties* p = tm.tile_properties_at(c.x, c.y);
    if (c.expected == nullptr) {
      EXPECT_EQ(p, nullptr) << c.x << "," << c.y;
    } else {
      ASSERT_NE(p, nullptr) << c.x << "," << c.y;
      EXPECT_EQ(*p, *c.expected) << c.x << "," << c.y;
    }
  }
}

TEST(Tilemap, ObjectPropertiesKeepTheTextsOfKeptKinds) {
  const TileMap tm = load("map_xml.tmx");
  ASSERT_EQ(tm.object_properties.size(), 8u);
  const PropertyTexts expected = {{"guid", "tree-1"}, {"health.start_health", "-3"}, {"scale", "0.5"},
                                  {"solid", "true"},  {"note", "two\nlines"}};
  EXPECT_EQ(tm.object_properties.at(2), expected);
  EXPECT_TRUE(tm.object_properties.at(1).empty());
}

TEST(Tilemap, PropertyTexts) {
  struct Case {
    PropertyKind kind;
    const char* value;
    const char* text;  // nullptr: dropped
  };
  const Case cases[] = {
      {PropertyKind::Bool, "true", "true"},     {PropertyKind::Bool, "false", "false"},
      {PropertyKind::Float, "0.5", "0.5"},      {PropertyKind::Float, "2.0", "2"},
      {PropertyKind::Float, "0.1", "0.1"},      {PropertyKind::Float, "1e20", "100000000000000000000"},
      {PropertyKind::Float, "-1.25", "-1.25"},  {PropertyKind::Float, "0.000012", "0.000012"},
      {PropertyKind::Float, "-0", "-0"},        {PropertyKind::Float, "123.5", "123.5"},  {PropertyKind::Int, "-3", "-3"},
      {PropertyKind::Int, "42", "42"},          {PropertyKind::String, "a b", "a b"},
      {PropertyKind::Color, "#ff0000", nullptr}, {PropertyKind::File, "a.png", nullptr},
      {PropertyKind::Object, "3", nullptr},     {PropertyKind::Class, "", nullptr},
  };
  for (const Case& c : cases) {
    const PropertyTexts texts = property_texts({Property{"p", c.kind, c.value, {}}});
    if (c.text == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.value;
    } else {
      ASSERT_EQ(texts.size(), 1u) << c.value;
      EXPECT_EQ(texts.at("p"), c.text);
    }
  }
}

TEST(Tilemap, MapWithoutTileLayersStillHasObjects) {
  const char* text = R"(<map orientation="orthogonal" width="10" height="8" tilewidth="32" tileheight="32">
 <objectgroup id="1"><object id="7" x="64" y="32" width="32" height="32"/></objectgroup></map>)";
  auto map = read_tmx_text(text, ".");
  ASSERT_TRUE(map) << map.error();
  auto tm = build_tile_map(std::move(*map));
  ASSERT_TRUE(tm) << tm.error();
  EXPECT_TRUE(tm->cells.empty());
  EXPECT_TRUE(tm->tile_properties.empty());
  ASSERT_EQ(tm->objects.size(), 1u);
  EXPECT_NEAR(tm->objects[0].x, 0.64f, kEps);
  EXPECT_NEAR(tm->objects[0].y, 2.24f, kEps);
}

TEST(Tilemap, TilePropertyNamesMustBeSettingsKeys) {
  const char* text = R"(<map orientation="orthogonal" width="1" height="1" tilewidth="32" tileheight="32">
 <tileset firstgid="1" name="t" tilewidth="32" tileheight="32" tilecount="1" columns="1">
  <tile id="0"><properties><property name="bad key" value="1"/></properties></tile></tileset>
 <layer id="1" width="1" height="1"><data encoding="csv">1</data></layer></map>)";
  auto map = read_tmx_text(text, ".");
  ASSERT_TRUE(map) << map.error();
  EXPECT_FALSE(build_tile_map(std::move(*map)));
}

TEST(Tilemap, LoadErrorsNameThePath) {
  auto tm = load_tiled_map("fixtures/maps/no_such_map.tmx");
  ASSERT_FALSE(tm);
  EXPECT_EQ(tm.error().rfind("Can't load map file from: fixtures/maps/no_such_map.tmx: ", 0), 0u) << tm.error();
}

// A number that is not finite would reach the physics engine as a position,
// size or angle; such a map is refused like any malformed file.
TEST(Tilemap, ObjectsWithNumbersThatAreNotFiniteAreRefused) {
  auto fixture = load_tiled_map("fixtures/maps/collider_nan.tmx");
  ASSERT_FALSE(fixture);
  EXPECT_EQ(fixture.error().rfind("Can't load map file from: fixtures/maps/collider_nan.tmx: object 2", 0), 0u)
      << fixture.error();

  struct Case {
    const char* what;
    const char* object;
  };
  const Case cases[] = {
      {"y inf", R"(<object id="4" x="1" y="inf" width="2" height="2"/>)"},
      {"x beyond the float range", R"(<object id="4" x="1e39" y="1" width="2" height="2"/>)"},
      {"width nan", R"(<object id="4" class="collider" x="1" y="1" width="nan" height="2"/>)"},
      {"height -inf", R"(<object id="4" class="zone:cold" x="1" y="1" width="2" height="-inf"/>)"},
      {"rotation nan", R"(<object id="4" class="tree" x="1" y="1" width="2" height="2" rotation="nan"/>)"},
      {"polygon point nan", R"(<object id="4" class="collider" x="1" y="1"><polygon points="0,0 nan,5 5,5"/></object>)"},
      {"polyline point inf", R"(<object id="4" x="1" y="1"><polyline points="0,0 5,inf"/></object>)"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"(<map orientation="orthogonal" width="4" height="4" tilewidth="32" tileheight="32">
 <objectgroup id="1"><object id="3" x="0" y="0" width="1" height="1"/>)") + c.object + "</objectgroup></map>";
    auto map = read_tmx_text(text, ".");
    ASSERT_TRUE(map) << c.what << ": " << map.error();
    auto tm = build_tile_map(std::move(*map));
    ASSERT_FALSE(tm) << c.what;
    EXPECT_EQ(tm.error().rfind("object 4", 0), 0u) << c.what << ": " << tm.error();
  }
}

TEST(Tilemap, CellsKeepTheirListsWhateverTheCountOfDistinctLists) {
  // Two layers over a square map: the first numbers its cells (gid i % n + 1,
  // some empty), the second puts a tile on every third cell, sometimes the
  // first layer's own. n distinct lists need one, two or four bytes a cell.
  struct Case {
    std::uint32_t side;
    std::uint32_t distinct;
  };
  const Case cases[] = {{12, 40}, {40, 1500}, {300, 90000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    TiledMap map;
    map.width = map.height = c.side;
    map.tile_width = map.tile_height = 32;
    map.tilesets.push_back(Tileset{.first_gid = 1, .tile_count = c.distinct + 1});
    Layer first{.kind = LayerKind::Tile, .width = c.side, .height = c.side};
    Layer second = first;
    for (std::uint32_t i = 0; i < c.side * c.side; ++i) {
      first.gids.push_back(i % 97 == 5 ? 0 : i % c.distinct + 1);
      second.gids.push_back(i % 3 != 0 ? 0 : i % 2 == 0 ? first.gids.back() | kFlipHorizontal : 7);
    }
    map.layers = {first, second};
    const CellTiles cells = CellTiles::from_layers(map);
    std::size_t filled = 0;
    for (std::uint32_t y = 0; y < c.side; ++y) {
      for (std::uint32_t x = 0; x < c.side; ++x) {
        const std::uint32_t i = y * c.side + x;
        std::vector<std::uint32_t> expected;
        for (std::uint32_t gid : {first.gids[i], second.gids[i] & ~kGidFlagMask}) {
          if (gid != 0 && std::find(expected.begin(), expected.end(), gid) == expected.end()) expected.push_back(gid);
        }
        filled += expected.empty() ? 0 : 1;
        const CellCoord cell{std::int32_t(x), std::int32_t(c.side - 1 - y)};  // Tiled rows count from the top
        const auto ids = cells.at(cell);
        ASSERT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.end()), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(cells.size(), filled);
  }
}

TEST(Tilemap, CellOfAPositionTruncatesAndSaturates) {
  TileMap tm;
  tm.tiled_map.tile_width = 32;
  tm.tiled_map.tile_height = 64;
  struct Case {
    float x, y;
    CellCoord cell;
  };
  const Case cases[] = {
      {0.0f, 0.0f, {0, 0}},     {0.31f, 0.63f, {0, 0}},  {0.33f, 0.65f, {1, 1}},
      {-0.1f, -0.7f, {0, -1}},  {NAN, 1.3f, {0, 2}},     {1e30f, -1e30f, {2147483647, -2147483647 - 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tm.cell_at(c.x, c.y), c.cell) << c.x << "," << c.y;
  }
}

}  // namespace tilemap_cases
}  // namespace velmoran::tiled
