// The map and geometry functions as scripts call them: the entities whose
// colliders' bounding boxes overlap a box, map pixels in world units, and the
// property texts of the map object an entity was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "api_test_world.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/components.h"
#include "modules/physics/shape.h"
#include "modules/physics/world.h"
#include "modules/tiled/components.h"
#include "modules/tiled/tilemap.h"

namespace velmoran::modules::script::geometry_test_cases {

using api_test_world::ApiWorld;
using physics::CollisionGroups;
using physics::CollisionShape;

// A map 50 tiles of 64 pixels high (3,200 pixels, 32 world units), a physics
// world with its body owners, and the map-object record.
struct GeometryWorld : ApiWorld {
  GeometryWorld() {
    ecs::World& w = ecs();
    w.register_component<tiled::TiledObjectComponent>();
    w.insert_resource(physics::PhysicsWorld{});
    w.insert_resource(physics::BodyOwnerMap{});
    tiled::TileMap map;
    map.tiled_map.width = 40;
    map.tiled_map.height = 50;
    map.tiled_map.tile_width = 64;
    map.tiled_map.tile_height = 64;
    w.insert_resource(std::move(map));
  }

  physics::PhysicsWorld& bodies() { return ecs().fetch_mut<physics::PhysicsWorld>(); }

  // A static body at AT with one collider per shape; owned by a new entity
  // unless OWNED is false (as the map's walls are).
  ecs::Entity body_at(Vec2 at, std::vector<CollisionShape> shapes, CollisionGroups groups = kDefault,
                      bool owned = true, bool sensor = false) {
    const physics::BodyHandle body = bodies().insert_body({.position = at, .status = physics::BodyStatus::Static});
    for (const CollisionShape& shape : shapes) {
      EXPECT_NE(bodies().attach_collider(body, {.shape = shape, .groups = groups, .is_sensor = sensor}),
                physics::ColliderHandle{});
    }
    const ecs::Entity e = ecs().create_entity();
    if (owned) ecs().fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    return e;
  }

  // The entities raycast_aabb gives for AREA, in debug form, sorted (the
  // broad phase's order is its own).
  std::vector<std::string> found(const std::string& area) {
    const auto outcome = run("raycast_aabb(this.engine, " + area + ")");
    EXPECT_TRUE(outcome.ok()) << area << ": " << outcome.error.text();
    std::vector<std::string> names;
    if (!outcome.ok()) return names;
    for (const rhai::Value& value : outcome.value->as_array()) {
      const auto entity = core::scripts::entity_of(types(), value);
      EXPECT_TRUE(entity.has_value()) << area;
      names.push_back(entity ? ecs::debug_string(*entity) : "not an entity");
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr CollisionGroups kDefault{0x01, 0x37, 0};
};

std::vector<std::string> names(std::initializer_list<ecs::Entity> entities) {
  std::vector<std::string> out;
  for (const ecs::Entity e : entities) out.push_back(ecs::debug_string(e));
  std::sort(out.begin(), out.end());
  return out;
}

// Around a circle of radius 1 at (5, 5): every key is needed and read by the
// number rule; the box meets the circle's bounding box, not its shape, and a
// negative size is not turned round.
TEST(ScriptRaycastAabb, TheAreaMapIsReadByTheNumberRuleAndMeetsBoundingBoxes) {
  GeometryWorld w;
  const ecs::Entity ball = w.body_at({5.0f, 5.0f}, {CollisionShape::circle(1.0f)});
  struct Case {
    const char* area;
    bool finds_ball;
  };
  const Case cases[] = {
      {"#{x: 0, y: 0, width: 10}", false},
      {"#{x: 0, y: 0, width: 10, height: 10}", true},
      {"#{x: 0.0, y: 0.0, width: 10.0, height: 10.0}", true},
      {"#{x: 4, y: 4.5, width: 1, height: 0.5}", true},
      {R"(#{x: 0, y: 0, width: "10", height: 10})", false},
      {"#{x: 0.0 / 0.0, y: 0, width: 10, height: 10}", false},
      {"#{x: 0, y: 0, width: 1.0 / 0.0, height: 10}", false},
      {"#{x: 0, y: 0, width: 1e39, height: 10}", false},
      // The corner of the bounding box, outside the circle itself.
      {"#{x: 5.8, y: 5.8, width: 0.1, height: 0.1}", true},
      // Edges count: the box ends where the bounding box begins.
      {"#{x: 0, y: 0, width: 4, height: 4}", true},
      // A negative size is taken as it is: from (6, 6) back to (4, 4) meets
      // the bounding boxes reaching over that whole stretch, as the circle's
      // does, and from (7, 7) back to (3, 3) none that is narrower.
      {"#{x: 6, y: 6, width: -2, height: -2}", true},
      {"#{x: 7, y: 7, width: -4, height: -4}", false},
      {"#{x: 10, y: 10, width: 3, height: 3}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.found(c.area), c.finds_ball ? names({ball}) : names({})) << c.area;
  }
}

// One element per collider: an entity with two colliders in the box is
// listed twice, a body no entity owns adds nothing, a collider that excludes
// any group (or belongs to none, or interacts with none) is never reported,
// and sensors count like the rest.
TEST(ScriptRaycastAabb, OneEntryPerColliderThatPassesTheGroupFilter) {
  GeometryWorld w;
  const CollisionShape square = CollisionShape::rectangle(0.5f, 0.5f);
  const ecs::Entity twice = w.body_at({2.0f, 2.0f}, {square, CollisionShape::circle(0.3f)});
  w.body_at({3.0f, 2.0f}, {square}, GeometryWorld::kDefault, /*owned=*/false);
  w.body_at({4.0f, 2.0f}, {square}, CollisionGroups{0x01, 0x37, 0x40});
  w.body_at({5.0f, 2.0f}, {square}, CollisionGroups{0, 0x37, 0});
  w.body_at({6.0f, 2.0f}, {square}, CollisionGroups{0x01, 0, 0});
  const ecs::Entity zone = w.body_at({7.0f, 2.0f}, {square}, GeometryWorld::kDefault, true, /*sensor=*/true);
  const ecs::Entity outside = w.body_at({20.0f, 20.0f}, {square});

  EXPECT_EQ(w.found("#{x: 0, y: 0, width: 10, height: 4}"), names({twice, twice, zone}));
  EXPECT_EQ(w.found("#{x: 19, y: 19, width: 2, height: 2}"), names({outside}));
}

// Map pixels (y down from the top edge) in world units (y up from the bottom
// edge, 100 pixels a unit) on the 50 x 64 map; a coordinate that is no
// number counts as 0.
TEST(ScriptTiledCoords, MapPixelsBecomeWorldUnitsOnAFiftyBySixtyFourMap) {
  GeometryWorld w;
  struct Case {
    const char* point;
    const char* expected;
  };
  const Case cases[] = {
      {"#{x: 100, y: 0}", R"(#{"x": 1.0, "y": 32.0})"},
      {"#{x: 100, y: 3200}", R"(#{"x": 1.0, "y": 0.0})"},
      {"#{x: 100.0, y: 3200.0}", R"(#{"x": 1.0, "y": 0.0})"},
      {"#{}", R"(#{"x": 0.0, "y": 32.0})"},
      {"#{x: 250}", R"(#{"x": 2.5, "y": 32.0})"},
      {R"(#{x: 100, y: "3200"})", R"(#{"x": 1.0, "y": 32.0})"},
      {"#{x: -100, y: 3300}", R"(#{"x": -1.0, "y": -1.0})"},
      {"#{x: 0.0 / 0.0, y: 1600}", R"(#{"x": 0.0, "y": 16.0})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.value(std::string("convert_tiled_coords_to_world(this.engine, ") + c.point + ")"), c.expected)
        << c.point;
  }
}

// The property's text, as the map loader kept it, for an entity made from a
// map object; () for an entity made otherwise, a dead one, an object without
// properties or a name the object lacks (names match case and all).
TEST(ScriptTiledParameter, GivesTheObjectsPropertyTextOrNothing) {
  GeometryWorld w;
  auto& properties = w.ecs().fetch_mut<tiled::TileMap>().object_properties;
  properties[7] = {{"count", "5"}, {"locked", "true"}};
  const auto made_from = [&](std::uint32_t object) {
    const ecs::Entity e = w.ecs().create_entity();
    w.ecs().insert(e, tiled::TiledObjectComponent{object});
    return e;
  };
  const ecs::Entity chest = made_from(7);
  const ecs::Entity plain = made_from(8);
  const ecs::Entity spawned = w.ecs().create_entity();
  const ecs::Entity gone = made_from(7);
  w.ecs().delete_entity(gone);
  w.ecs().maintain();

  struct Case {
    ecs::Entity self;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {chest, "count", R"("5")"},
      {chest, "locked", R"("true")"},
      {chest, "Count", "()"},
      {chest, "missing", "()"},
      {plain, "count", "()"},
      {spawned, "count", "()"},
      {gone, "count", "()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.value(std::string("get_tiled_parameter(this.engine, this.entity, \"") + c.name + "\")", c.self),
              c.expected)
        << c.name << " of " << ecs::debug_string(c.self);
  }
  // A number property arrives as text: the script converts it itself.
  const char* convert = R"(let n = get_tiled_parameter(this.engine, this.entity, "count");
                            [type_of(n), n.parse_int() + 1])";
  EXPECT_EQ(w.value(convert, chest), R"(["string", 6])");
}

// Arguments of the wrong kind reach no function.
TEST(ScriptGeometryArguments, AWrongKindFailsAsFunctionNotFound) {
  GeometryWorld w;
  for (const char* call : {"raycast_aabb(this.engine, [0, 0, 1, 1])", "convert_tiled_coords_to_world(this.engine, 5)",
                           "get_tiled_parameter(this.engine, 5, \"count\")",
                           "get_tiled_parameter(this.engine, this.entity, 5)"}) {
    const auto outcome = w.run(call, w.ecs().create_entity());
    ASSERT_FALSE(outcome.ok()) << call;
    EXPECT_EQ(outcome.error.kind, rhai::ErrorKind::FunctionNotFound) << call << ": " << outcome.error.text();
  }
}

}  // namespace velmoran::modules::script::geometry_test_cases
