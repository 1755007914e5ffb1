// Map groups: which files of a folder load, finding a group, and its bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "entities/kinds.h"
#include "modules/grouploader/group_loader.h"
#include "modules/tiled/map_objects.h"
#include "modules/transform/vec2.h"
#include "support/memory_log_capture.h"

namespace velmoran {
namespace group_loader_cases {

using tiled::GeoRect;
using tiled::MapObject;
using tiled::ShapeKind;

TEST(GroupLoader, LoadsTmxFilesWithAMainObject) {
  auto loader = load_group_directory("fixtures/maps/groups");
  ASSERT_TRUE(loader) << loader.error();
  // notes.txt and old.TMX are no group files; empty.tmx and no_main.tmx have no "main".
  ASSERT_EQ(loader->groups.size(), 1u);
  auto fort = find_object_group(*loader, "fort1");
  ASSERT_TRUE(fort);
  ASSERT_TRUE(fort->main_index);
  EXPECT_EQ(*fort->main_index, 1u);  // the first of the two objects named "main"
  EXPECT_EQ(fort->tilemap.objects[*fort->main_index].type, "flag");
  EXPECT_FALSE(find_object_group(*loader, "Fort1"));
  EXPECT_FALSE(find_object_group(*loader, "fort1.tmx"));
}

TEST(GroupLoader, FolderAndFileErrorsStopLoading) {
  auto not_dir = load_group_directory("fixtures/maps/groups/fort1.tmx");
  ASSERT_FALSE(not_dir);
  EXPECT_EQ(not_dir.error(), "assertion failed: directory.is_dir()");
  EXPECT_FALSE(load_group_directory("fixtures/maps/no_such_folder"));

  const auto dir = std::filesystem::temp_directory_path() / "velmoran_group_loader_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "broken.tmx") << "<map";
  auto broken = load_group_directory(dir.string());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().rfind("Can't load map file from: ", 0), 0u) << broken.error();
  std::filesystem::remove_all(dir);
}

// A placed group's objects go with its main entity only when they are
// entities: the bare colliders (which no client sees) and the zones of a
// group are left out when it is loaded, with one warning for the group.
TEST(GroupLoader, BareCollidersAndZonesAreLeftOutOfAGroupWarnedOnce) {
  velmoran::testing::MemoryLogCapture log;
  const auto dir = std::filesystem::temp_directory_path() / "velmoran_group_loader_lasting_objects";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string head =
      R"(<?xml version="1.0" encoding="UTF-8"?><map version="1.10" orientation="orthogonal" renderorder="right-down" )"
      R"(width="4" height="4" tilewidth="128" tileheight="128" infinite="0"><objectgroup id="1" name="g">)";
  std::ofstream(dir / "camp.tmx") << head
      << R"(<object id="1" name="fence" class="collider" x="0" y="0" width="512" height="32"/>)"
      << R"(<object id="2" name="yard" class="zone:nobuild" x="0" y="0" width="512" height="512"/>)"
      << R"(<object id="3" name="wall" class="woodwall" x="64" y="64"><point/></object>)"
      << R"(<object id="4" name="main" class="chest" x="224" y="224" width="64" height="64"/>)"
      << R"(<object id="5" name="gate" class="collider" x="0" y="480" width="512" height="32"/>)"
      << "</objectgroup></map>";
  std::ofstream(dir / "plain.tmx") << head
      << R"(<object id="1" name="main" class="chest" x="0" y="0" width="64" height="64"/>)"
      << "</objectgroup></map>";
  auto loader = load_group_directory(dir.string());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(loader) << loader.error();
  const auto camp = find_object_group(*loader, "camp");
  ASSERT_TRUE(camp);
  std::vector<std::string> kept;
  for (const MapObject& o : camp->tilemap.objects) kept.push_back(o.type);
  EXPECT_EQ(kept, (std::vector<std::string>{"woodwall", "chest"}));
  ASSERT_TRUE(camp->main_index);
  EXPECT_EQ(camp->tilemap.objects[*camp->main_index].name, "main");
  ASSERT_TRUE(find_object_group(*loader, "plain"));
  const std::string text = log.text();
  EXPECT_NE(text.find("Map group \"camp\": 2 bare collider object(s) and 1 zone object(s) left out"),
            std::string::npos) << text;
  EXPECT_EQ(text.find("\"plain\""), std::string::npos) << "a group of entities alone is not warned of";
}

// The bundled groups (forts and the arena): every object is an entity kind,
// so clients see all that a group places and it all goes with the group's
// main entity; and each group is laid out around its origin, so that its
// entities, as large as the settings make them, stand within the square of
// half the group's diagonal around the spot that the placement found free.
TEST(GroupLoader, TheBundledGroupsAreEntitiesCentredOnTheirOrigin) {
  velmoran::testing::MemoryLogCapture log;
  auto loader = load_group_directory("../maps/groups");
  ASSERT_TRUE(loader) << loader.error();
  EXPECT_EQ(log.text().find("left out"), std::string::npos) << "a bundled group lost objects: " << log.text();
  std::ifstream settings_file("../settings/entities.json");
  const nlohmann::json settings = nlohmann::json::parse(settings_file);
  // Half the width and height an entity of the kind takes up, from its body.
  const auto half_size = [&](const std::string& kind) -> std::optional<Vec2> {
    const auto& entities = settings.at("entities");
    if (!entities.contains(kind) || !entities[kind].contains("physics")) return std::nullopt;
    const auto& shape = entities[kind]["physics"]["shape"];
    if (shape.value("shape", "") == "circle") {
      const float r = shape.value("radius", 0.0f);
      return Vec2{r, r};
    }
    return Vec2{shape.value("width", 0.0f) / 2.0f, shape.value("height", 0.0f) / 2.0f};
  };
  for (const char* name : {"fort1", "fort2", "arena"}) {
    SCOPED_TRACE(name);
    const auto group = find_object_group(*loader, name);
    ASSERT_TRUE(group);
    const auto bounds = group_bounds(*group);
    ASSERT_TRUE(bounds);
    const float half_side = std::hypot(bounds->max.x - bounds->min.x, bounds->max.y - bounds->min.y) * 0.5f;
    for (const MapObject& o : group->tilemap.objects) {
      EXPECT_TRUE(entities::parse_entity_type(o.type)) << o.name << ": " << o.type << " is no entity kind";
      const tiled::GeoRect box = tiled::object_box(o);
      const Vec2 centre{(box.min.x + box.max.x) / 2.0f, (box.min.y + box.max.y) / 2.0f};
      const Vec2 half = half_size(o.type).value_or(Vec2{(box.max.x - box.min.x) / 2.0f, (box.max.y - box.min.y) / 2.0f});
      EXPECT_LE(std::abs(centre.x) + half.x, half_side) << o.name;
      EXPECT_LE(std::abs(centre.y) + half.y, half_side) << o.name;
    }
    const MapObject& main = group->tilemap.objects[*group->main_index];
    const tiled::GeoRect main_box = tiled::object_box(main);
    EXPECT_NEAR((main_box.min.x + main_box.max.x) / 2.0f, 0.0f, 1e-4f) << "the main entity stands on the spot";
    EXPECT_NEAR((main_box.min.y + main_box.max.y) / 2.0f, 0.0f, 1e-4f) << "the main entity stands on the spot";
  }
}

MapObject object(ShapeKind kind, float x, float y, float w = 0, float h = 0) {
  MapObject o;
  o.x = x;
  o.y = y;
  o.shape.kind = kind;
  o.shape.width = w;
  o.shape.height = h;
  o.shape.point = {x, y};
  return o;
}

TEST(GroupLoader, BoundsEncloseTheObjectsWhereTheyAreDrawn) {
  MapObject tile = object(ShapeKind::Rectangle, 2, 2, 1, 1);
  tile.tile = tiled::TileRef{};
  MapObject poly = object(ShapeKind::Polygon, 5, 5);
  poly.shape.points = {{0, 0}, {2, -1}, {-1, -3}};
  struct Case {
    const char* what;
    std::vector<MapObject> objects;
    GeoRect expected;
  };
  const std::vector<Case> cases = {
      {"rectangle", {object(ShapeKind::Rectangle, 1.0f, 2.0f, 0.4f, 0.2f)}, {{1.0f, 1.8f}, {1.4f, 2.0f}}},
      {"ellipse", {object(ShapeKind::Ellipse, 1, 2, 2, 2)}, {{1, 0}, {3, 2}}},
      {"point", {object(ShapeKind::Point, 10, 10)}, {{9.5f, 9.5f}, {10.5f, 10.5f}}},
      {"rectangle and point", {object(ShapeKind::Rectangle, 0, 0, 10, 10), object(ShapeKind::Point, 100, 100)},
       {{0, -10}, {100.5f, 100.5f}}},
      {"tile object from its bottom-left corner", {tile}, {{2, 2}, {3, 3}}},
      {"polygon over its vertices", {poly}, {{4, 2}, {7, 5}}},
  };
  for (const Case& c : cases) {
    ObjectGroup group;
    group.tilemap.objects = c.objects;
    auto bounds = group_bounds(group);
    ASSERT_TRUE(bounds) << c.what;
    EXPECT_NEAR(bounds->min.x, c.expected.min.x, 1e-5f) << c.what;
    EXPECT_NEAR(bounds->min.y, c.expected.min.y, 1e-5f) << c.what;
    EXPECT_NEAR(bounds->max.x, c.expected.max.x, 1e-5f) << c.what;
    EXPECT_NEAR(bounds->max.y, c.expected.max.y, 1e-5f) << c.what;
  }
  EXPECT_FALSE(group_bounds(ObjectGroup{}));
}

}  // namespace group_loader_cases
}  // namespace velmoran
