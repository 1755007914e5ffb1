// The TMX reader on maps in the Tiled editor's own style (tests/fixtures/maps/)
// and on malformed maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/tiled/tmx.h"

namespace velmoran::tiled {
namespace tmx_reader_cases {

// The same map saved once per encoding; the names are joined to a path relative to the working
// directory, so the tests must run where fixtures/ can be found.
const std::vector<std::string> kEncodings = {"map_csv.tmx",  "map_xml.tmx",  "map_base64.tmx",
                                             "map_zlib.tmx", "map_gzip.tmx", "map_zstd.tmx"};

// Runs one set of expectations over all six files, so a difference between decoders shows up as a
// failure traced to a file name.
TEST(TmxReader, EveryEncodingOfTheFixtureReadsTheSameMap) {
  for (const std::string& name : kEncodings) {
    SCOPED_TRACE(name);
    auto map = read_tmx_file("fixtures/maps/" + name);
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map->width, 10u);
    EXPECT_EQ(map->height, 8u);
    EXPECT_EQ(map->tile_width, 32u);
    // These size checks are ASSERTs because the code after them indexes the vectors; a wrong size
    // ends the test before an out-of-range access.
    ASSERT_EQ(map->layers.size(), 5u);  // ground, detail, objects, buildings, sky
    const Layer& ground = map->layers[0];
    ASSERT_EQ(ground.kind, LayerKind::Tile);
    // One gid per cell, empty ones included: 10 x 8 = 80.
    ASSERT_EQ(ground.gids.size(), 80u);

    // The stored number carries flip flags on top of gid 2. The reader has to strip them before
    // the tileset lookup: 2 minus first gid 1 is local id 1, and the flags come back as separate
    // booleans.
    auto top_left = map->tile_at(ground, 0, 0);
    ASSERT_TRUE(top_left);
    EXPECT_EQ(top_left->tileset_index, 0u);
    EXPECT_EQ(top_left->local_id, 1u);
    EXPECT_EQ(top_left->gid, 2u);
    EXPECT_TRUE(top_left->flip_h);
    EXPECT_FALSE(top_left->flip_v);
    EXPECT_TRUE(top_left->flip_d);

    // Gid 5 is the first one past the four terrain tiles (1 to 4), so it must land in the second
    // tileset with local id 0. This is the boundary where an off-by-one in the lookup would show.
    auto marks = map->tile_at(ground, 9, 3);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->tileset_index, 1u);
    EXPECT_EQ(marks->local_id, 0u);
    EXPECT_EQ(marks->gid, 5u);
    EXPECT_FALSE(map->tile_at(ground, 0, 7));   // empty bottom row
    // x equal to the width must be refused by itself. In a row-by-row array, index 0 * 10 + 10 is
    // still in range and would quietly return the first cell of the next row.
    EXPECT_FALSE(map->tile_at(ground, 10, 0));  // outside

    EXPECT_EQ(map->layers[1].kind, LayerKind::Tile);
    EXPECT_EQ(map->layers[2].kind, LayerKind::Object);
    EXPECT_EQ(map->layers[3].kind, LayerKind::Group);
    EXPECT_EQ(map->layers[4].kind, LayerKind::Image);
    ASSERT_EQ(map->layers[3].children.size(), 3u);
    EXPECT_EQ(map->layers[3].children[0].kind, LayerKind::Tile);
    EXPECT_EQ(map->layers[3].children[2].kind, LayerKind::Group);
    EXPECT_EQ(map->layers[3].children[2].children[0].objects.size(), 1u);
  }
}

// The first tileset comes from its own file and keeps that name in source; the second is written
// inside the map, so its source stays empty.
TEST(TmxReader, ReadsExternalAndEmbeddedTilesets) {
  auto map = read_tmx_file("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(map) << map.error();
  ASSERT_EQ(map->tilesets.size(), 2u);
  const Tileset& terrain = map->tilesets[0];
  EXPECT_EQ(terrain.first_gid, 1u);
  EXPECT_EQ(terrain.name, "terrain");
  EXPECT_EQ(terrain.source, "terrain.tsx");
  EXPECT_EQ(terrain.tile_count, 4u);
  ASSERT_NE(terrain.find_tile(0), nullptr);
  EXPECT_EQ(terrain.find_tile(0)->type, "grass");
  EXPECT_EQ(terrain.find_tile(2)->type, "sand");
  EXPECT_EQ(terrain.find_tile(0)->properties.size(), 4u);
  // Id 3 is within the tile count of 4 and still gives null: find_tile finds tiles that have an
  // entry of their own, and callers must expect null for a plain tile.
  EXPECT_EQ(terrain.find_tile(3), nullptr);
  const Tileset& marks = map->tilesets[1];
  EXPECT_EQ(marks.first_gid, 5u);
  EXPECT_TRUE(marks.source.empty());
  ASSERT_NE(marks.find_tile(0), nullptr);
  EXPECT_EQ(marks.find_tile(0)->properties[0].name, "speed");
  EXPECT_EQ(marks.find_tile(0)->properties[0].kind, PropertyKind::Float);
}

// Checks the reader's raw result, in the file's pixels with y growing downwards; the change to
// world units happens later, in load_tiled_map.
TEST(TmxReader, ReadsObjectsWithEveryShapeAndPropertyKind) {
  auto map = read_tmx_file("fixtures/maps/map_zstd.tmx");
  ASSERT_TRUE(map) << map.error();
  const auto& objects = map->layers[2].objects;
  ASSERT_EQ(objects.size(), 7u);
  struct Expect {
    std::uint32_t id;
    const char* type;
    ShapeKind shape;
  };
  const Expect expected[] = {{1, "zone:cold", ShapeKind::Rectangle}, {2, "tree", ShapeKind::Rectangle},
                             {3, "zone:hot", ShapeKind::Point},       {4, "zone:radiation", ShapeKind::Polygon},
                             {5, "", ShapeKind::Rectangle},           {6, "collider", ShapeKind::Ellipse},
                             {7, "", ShapeKind::Polyline}};
  // The expected table has seven rows, matching the ASSERT on the size above, so the shared index
  // stays in range for both.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i].id, expected[i].id);
    EXPECT_EQ(objects[i].type, expected[i].type) << "object " << objects[i].id;
    EXPECT_EQ(objects[i].shape.kind, expected[i].shape) << "object " << objects[i].id;
  }
  EXPECT_FLOAT_EQ(objects[1].rotation, 30.0f);
  // Polygon and polyline points are offsets from the object's position, which is why both lists
  // start at (0, 0).
  EXPECT_EQ(objects[3].shape.points, (std::vector<Point>{{0, 0}, {10, 20}, {-5, 20}}));
  EXPECT_EQ(objects[6].shape.points, (std::vector<Point>{{0, 0}, {30, 0}, {30, 30}}));
  EXPECT_EQ(objects[2].shape.point, (Point{0, 256}));

  // Object 5 is a tile object. Local id 1 in the second tileset, which starts at 5, means gid 6,
  // here flipped vertically.
  ASSERT_TRUE(objects[4].tile);
  EXPECT_EQ(objects[4].tile->tileset_index, 1u);
  EXPECT_EQ(objects[4].tile->local_id, 1u);
  EXPECT_TRUE(objects[4].tile->flip_v);
  EXPECT_FALSE(objects[4].tile->flip_h);

  const auto& props = objects[1].properties;
  ASSERT_EQ(props.size(), 8u);
  const PropertyKind kinds[] = {PropertyKind::String, PropertyKind::Int,   PropertyKind::Float,
                                PropertyKind::Bool,   PropertyKind::Color, PropertyKind::File,
                                PropertyKind::Object, PropertyKind::String};
  for (std::size_t i = 0; i < props.size(); ++i) EXPECT_EQ(props[i].kind, kinds[i]) << props[i].name;
  // The line break has to survive reading. XML turns a raw line break inside an attribute into a
  // space, so a multi-line string can't be read like a plain value attribute.
  EXPECT_EQ(props[7].value, "two\nlines");
}

// A class property has no value of its own but a nested properties element, which the reader must
// follow into members instead of mixing it with the object's own list.
TEST(TmxReader, ClassPropertiesKeepTheirMembers) {
  const char* text = R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">
 <objectgroup id="1"><object id="1" x="0" y="0"><properties>
  <property name="door" type="class" propertytype="Door">
   <properties><property name="locked" type="bool" value="true"/></properties>
  </property>
 </properties></object></objectgroup></map>)";
  auto map = read_tmx_text(text, ".");
  ASSERT_TRUE(map) << map.error();
  // at() throws on an empty list, so a property that was not read fails the test instead of
  // reading out of range.
  const Property& door = map->layers[0].objects[0].properties.at(0);
  EXPECT_EQ(door.kind, PropertyKind::Class);
  ASSERT_EQ(door.members.size(), 1u);
  EXPECT_EQ(door.members[0].name, "locked");
}

TEST(TmxReader, MalformedMapsAreErrors) {
  // Puts the body into a 2 x 2 map whose one tileset holds gids 3 to 6. That leaves gids 1 and 2
  // without a tileset, which two of the cases rely on, and makes 4 the number of cells a layer
  // must fill.
  auto wrap = [](const std::string& body) {
    return R"(<map orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="3" name="t" tilewidth="8" tileheight="8" tilecount="4" columns="2"/>)" +
           body + "</map>";
  };
  struct Case {
    const char* what;
    std::string text;
  };
  // The huge layer asks for 10,000,000,000 cells, more than 32 bits can count and 40 GB at four
  // bytes a gid. In the bad polygon the second point has no y. A first gid of 0 would clash with
  // the value that marks an empty cell. "yes" is refused as a typed bool here, though the tile
  // property texts accept it.
  const std::vector<Case> cases = {
      {"not xml", "<map"},
      {"no map element", "<tileset/>"},
      {"isometric", R"(<map orientation="isometric" width="1" height="1" tilewidth="8" tileheight="8"/>)"},
      {"no width", R"(<map orientation="orthogonal" height="1" tilewidth="8" tileheight="8"/>)"},
      {"gid below every tileset", wrap(R"(<layer id="1" width="2" height="2"><data encoding="csv">1,0,0,0</data></layer>)")},
      {"csv too short", wrap(R"(<layer id="1" width="2" height="2"><data encoding="csv">3,3,3</data></layer>)")},
      {"xml too short", wrap(R"(<layer id="1" width="2" height="2"><data><tile gid="3"/></data></layer>)")},
      {"layer without data", wrap(R"(<layer id="1" width="2" height="2"/>)")},
      {"huge layer", wrap(R"(<layer id="1" width="100000" height="100000"><data encoding="csv">3</data></layer>)")},
      {"bad int property", wrap(R"(<properties><property name="a" type="int" value="1.5"/></properties>)")},
      {"bad bool property", wrap(R"(<properties><property name="a" type="bool" value="yes"/></properties>)")},
      {"unknown property type", wrap(R"(<properties><property name="a" type="vector" value="1"/></properties>)")},
      {"bad polygon", wrap(R"(<objectgroup id="1"><object id="1"><polygon points="0,0 1"/></object></objectgroup>)")},
      {"tile object without tileset", wrap(R"(<objectgroup id="1"><object id="1" gid="1"/></objectgroup>)")},
      {"missing template file", wrap(R"(<objectgroup id="1"><object id="1" template="t.tx"/></objectgroup>)")},
      {"tileset firstgid 0", R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8"><tileset firstgid="0" name="t"/></map>)"},
  };
  // Opens and closes the same number of groups, so the XML is well formed and the nesting depth is
  // what has to be refused. The reader's limit must therefore lie below 100 levels.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "<group id=\"1\">";
  for (int i = 0; i < 100; ++i) deep += "</group>";
  std::vector<Case> all = cases;
  all.push_back({"groups nested too deeply", wrap(deep)});
  for (const Case& c : all) {
    auto map = read_tmx_text(c.text, ".");
    EXPECT_FALSE(map) << c.what;
  }
}

// Covers how a template and its instance merge: what the instance leaves out comes from the
// template, what it states wins, and tile gids are translated from the template's numbering to the
// map's.
TEST(TmxReader, TemplateObjectsTakeTheTemplateAndTheirOwnOverrides) {
  auto map = read_tmx_file("fixtures/maps/map_templates.tmx");
  ASSERT_TRUE(map) << map.error();
  const auto& objects = map->layers[0].objects;
  ASSERT_EQ(objects.size(), 3u);
  const MapObject& oak = objects[0];
  EXPECT_EQ(oak.id, 1u);
  EXPECT_EQ(oak.name, "oak");
  EXPECT_EQ(oak.type, "tree");
  EXPECT_FLOAT_EQ(oak.x, 64.0f);
  EXPECT_FLOAT_EQ(oak.y, 96.0f);
  EXPECT_FLOAT_EQ(oak.shape.width, 32.0f);
  // Template gid 3 is local id 2 of terrain.tsx, which the map holds from gid 9.
  ASSERT_TRUE(oak.tile);
  // Local id 2 plus the map's first gid 9 gives 11. Keeping the template's own 3 would point at a
  // tile of another tileset.
  EXPECT_EQ(oak.tile->gid, 11u);
  EXPECT_EQ(oak.tile->tileset_index, 1u);
  EXPECT_EQ(oak.tile->local_id, 2u);
  ASSERT_EQ(oak.properties.size(), 2u);
  EXPECT_EQ(oak.properties[0].value, "oak");

  const MapObject& birch = objects[1];
  EXPECT_EQ(birch.name, "birch");
  EXPECT_EQ(birch.type, "tree");
  EXPECT_FLOAT_EQ(birch.shape.width, 64.0f);
  EXPECT_FLOAT_EQ(birch.shape.height, 32.0f);
  // Still two properties: an overridden value replaces the inherited one in its place, and is not
  // appended as a duplicate name.
  ASSERT_EQ(birch.properties.size(), 2u);
  EXPECT_EQ(birch.properties[0].value, "birch");
  EXPECT_EQ(birch.properties[1].value, "50");

  const MapObject& pond = objects[2];
  EXPECT_EQ(pond.type, "zone:cold");
  EXPECT_EQ(pond.shape.kind, ShapeKind::Polygon);
  EXPECT_EQ(pond.shape.points.size(), 3u);
  EXPECT_FLOAT_EQ(pond.x, 32.0f);

  // A tile template whose tileset the map does not hold can't be placed.
  auto without_tileset = read_tmx_text(R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">
   <objectgroup id="1"><object id="1" template="templates/tree.tx" x="0" y="0"/></objectgroup></map>)",
                                       "fixtures/maps");
  // The last argument is the directory that relative paths start from. It lets the template itself
  // be found, so the failure comes from the tileset and not from a missing file.
  EXPECT_FALSE(without_tileset);
}

TEST(TmxReader, MissingFilesAreErrors) {
  auto missing_tileset = read_tmx_file("fixtures/maps/missing_tileset.tmx");
  ASSERT_FALSE(missing_tileset);
  // The message must name the file that could not be found, since the map the caller asked for
  // does exist.
  EXPECT_NE(missing_tileset.error().find("nowhere.tsx"), std::string::npos) << missing_tileset.error();
  EXPECT_FALSE(read_tmx_file("fixtures/maps/no_such_map.tmx"));
}

}  // namespace tmx_reader_cases
}  // namespace velmoran::tiled
