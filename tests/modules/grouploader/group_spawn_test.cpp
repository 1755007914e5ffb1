// Placing a map group: which entity is the group's main one, what it and the
// other entities of the group are given, and the move to the group's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/grouploader/group_spawn.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/tiled/components.h"
#include "modules/transform/components.h"
#include "support/memory_log_capture.h"

namespace velmoran {
namespace group_spawn_cases {

using modules::hierarchy::ChildComponent;
using modules::hierarchy::ParentComponent;
using modules::id::IdComponent;
using tiled::MapObject;
using tiled::ShapeKind;

MapObject object(std::uint32_t id, std::string name, std::string type, float x = 0.0f, float y = 0.0f) {
  MapObject o;
  o.id = id;
  o.name = std::move(name);
  o.type = std::move(type);
  o.x = x;
  o.y = y;
  o.shape.kind = ShapeKind::Rectangle;
  o.shape.width = 1.0f;
  o.shape.height = 1.0f;
  return o;
}

ObjectGroup group_of(std::vector<MapObject> objects) {
  ObjectGroup group;
  group.tilemap.objects = std::move(objects);
  for (std::size_t i = 0; i < group.tilemap.objects.size(); ++i) {
    if (group.tilemap.objects[i].name == "main") {
      group.main_index = i;
      break;
    }
  }
  return group;
}

// Makes map objects as the map loader does in the respects that matter here:
// colliders and zones make no entity; every other object makes one that
// knows its object. "bare" objects get no id; "parent" objects come with a
// ParentComponent already holding a child; "broken" fails the whole load.
Expected<std::vector<ecs::Entity>> fixture_objects(const tiled::TileMap& tilemap, ecs::World& world) {
  std::vector<ecs::Entity> created;
  static std::uint64_t next_id = 100;
  for (const MapObject& o : tilemap.objects) {
    if (o.type == "broken") return fail("Can't override parameter: a..b");
    if (o.type == "collider" || o.type.starts_with("zone:")) continue;
    const ecs::Entity e = world.create_entity();
    world.insert(e, tiled::TiledObjectComponent{o.id});
    world.insert(e, TransformComponent({o.x, o.y}, 0.0f));
    if (o.type != "bare") world.insert(e, IdComponent{++next_id});
    if (o.type == "parent") world.insert(e, ParentComponent{{ecs::Entity{999, 1}}});
    created.push_back(e);
  }
  return created;
}

struct GroupWorld {
  ecs::World world;
  GroupWorld() {
    world.register_component<tiled::TiledObjectComponent>();
    world.register_component<TransformComponent>();
    world.register_component<IdComponent>();
    world.register_component<ParentComponent>();
    world.register_component<ChildComponent>();
    world.insert_resource(GroupObjectLoader{&fixture_objects});
  }
  std::uint32_t object_of(ecs::Entity e) const { return world.get<tiled::TiledObjectComponent>(e)->object_id; }
  // The entities made from objects (a join sees them after a maintenance).
  std::vector<ecs::Entity> made() {
    world.maintain();
    std::vector<ecs::Entity> out;
    for (auto [e, o] : ecs::join(world.entities(), world.read<tiled::TiledObjectComponent>())) out.push_back(e);
    return out;
  }
};

TEST(GroupSpawn, TheMainEntityIsTheOneMadeFromTheMainObjectAndParentsTheOthers) {
  // Two colliders come before "main": in the list of created entities main
  // is the first, not the third.
  GroupWorld w;
  std::vector<ecs::Entity> marked;
  const auto main = spawn_object_group(
      w.world,
      group_of({object(1, "north wall", "collider"), object(2, "south wall", "collider"), object(3, "main", "chest"),
                object(4, "guard", "woodwall"), object(5, "lamp", "pumpkinlamp")}),
      [&](ecs::World& world, ecs::Entity e) {
        // The mark comes after the parent record, before the children.
        EXPECT_NE(world.get<ParentComponent>(e), nullptr);
        EXPECT_FALSE(world.read<ChildComponent>().contains(e));
        marked.push_back(e);
      });
  ASSERT_TRUE(main);
  EXPECT_EQ(w.object_of(*main), 3u);
  EXPECT_EQ(marked, std::vector<ecs::Entity>{*main});
  EXPECT_TRUE(w.world.get<ParentComponent>(*main)->children.empty());
  EXPECT_EQ(w.world.get<ChildComponent>(*main), nullptr);
  const std::uint64_t main_id = w.world.get<IdComponent>(*main)->id;
  std::size_t children = 0;
  for (const ecs::Entity e : w.made()) {
    if (e == *main) continue;
    const auto* child = w.world.get<ChildComponent>(e);
    ASSERT_NE(child, nullptr) << w.object_of(e);
    EXPECT_EQ(child->parent, *main);
    EXPECT_EQ(child->parent_id.value, main_id);
    EXPECT_TRUE(child->parent_id.dirty);
    EXPECT_FALSE(child->parent_id.is_setted);
    ++children;
  }
  EXPECT_EQ(children, 2u);
}

TEST(GroupSpawn, WhatTheMainEntityLacksOrHasAlreadyDecidesTheLinks) {
  struct Case {
    const char* what;
    std::vector<MapObject> objects;
    bool has_main;
    std::size_t children;
    std::size_t parent_children;  // in main's ParentComponent after the spawn
    std::size_t made;             // entities made, main or not
  };
  const Case cases[] = {
      {"a main without an id links no child",
       {object(1, "main", "bare"), object(2, "guard", "woodwall")},
       true,
       0,
       0,
       2},
      {"a main that is a parent keeps its record",
       {object(1, "main", "parent"), object(2, "guard", "woodwall")},
       true,
       1,
       1,
       2},
      {"a group of main alone has no child", {object(1, "main", "chest")}, true, 0, 0, 1},
      {"a main object that makes no entity gives no main",
       {object(1, "main", "collider"), object(2, "guard", "woodwall")},
       false,
       0,
       0,
       1},
  };
  for (const Case& c : cases) {
    GroupWorld w;
    int marks = 0;
    const auto main = spawn_object_group(w.world, group_of(c.objects), [&](ecs::World&, ecs::Entity) { ++marks; });
    EXPECT_EQ(main.has_value(), c.has_main) << c.what;
    EXPECT_EQ(marks, c.has_main ? 1 : 0) << c.what;
    EXPECT_EQ(w.world.read<ChildComponent>().size(), c.children) << c.what;
    if (main) { EXPECT_EQ(w.world.get<ParentComponent>(*main)->children.size(), c.parent_children) << c.what; }
    EXPECT_EQ(w.made().size(), c.made) << c.what;
  }
}

TEST(GroupSpawn, ObjectsThatCannotBeMadeLeaveNoMainAndSayWhy) {
  velmoran::testing::MemoryLogCapture log;
  GroupWorld w;
  int marks = 0;
  const auto mark = [&](ecs::World&, ecs::Entity) { ++marks; };
  EXPECT_FALSE(spawn_object_group(w.world, group_of({object(1, "main", "broken")}), mark));
  EXPECT_TRUE(log.contains("[error] A map group can't be placed: Can't override parameter: a..b")) << log.text();

  w.world.remove_resource<GroupObjectLoader>();
  EXPECT_FALSE(spawn_object_group(w.world, group_of({object(1, "main", "chest")}), mark));
  EXPECT_TRUE(log.contains("the world has no map object loader")) << log.text();
  EXPECT_EQ(marks, 0);
}

TEST(GroupSpawn, QueuedGroupsAreMadeAtTheNextMaintenance) {
  GroupWorld w;
  bool marked = false;
  queue_group_spawn(w.world, group_of({object(1, "main", "chest")}), [&](ecs::World&, ecs::Entity) { marked = true; });
  EXPECT_EQ(w.world.read<tiled::TiledObjectComponent>().size(), 0u);
  EXPECT_FALSE(marked);
  w.world.maintain();
  EXPECT_TRUE(marked);
  EXPECT_EQ(w.made().size(), 1u);
}

TEST(GroupSpawn, MovingAGroupMovesEveryObjectOnce) {
  MapObject rect = object(1, "main", "chest", 1.0f, 2.0f);
  MapObject point = object(2, "lamp", "pumpkinlamp", 3.0f, 4.0f);
  point.shape.kind = ShapeKind::Point;
  point.shape.point = {3.0f, 4.0f};
  MapObject polygon = object(3, "fence", "collider", 5.0f, 6.0f);
  polygon.shape.kind = ShapeKind::Polygon;
  polygon.shape.points = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  ObjectGroup group = group_of({rect, point, polygon});
  move_group(group, {10.0f, -20.0f});
  const auto& o = group.tilemap.objects;
  EXPECT_EQ((Vec2{o[0].x, o[0].y}), (Vec2{11.0f, -18.0f}));
  EXPECT_EQ((Vec2{o[1].x, o[1].y}), (Vec2{13.0f, -16.0f}));
  EXPECT_EQ(o[1].shape.point, (tiled::Point{13.0f, -16.0f}));
  EXPECT_EQ((Vec2{o[2].x, o[2].y}), (Vec2{15.0f, -14.0f}));
  // A polygon's vertices are offsets from its position.
  EXPECT_EQ(o[2].shape.points, polygon.shape.points);
}

}  // namespace group_spawn_cases
}  // namespace velmoran
