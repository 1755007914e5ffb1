// Map groups: which files of a folder load, finding a group, and its bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "modules/grouploader/group_loader.h"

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
