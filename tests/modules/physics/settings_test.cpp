#include "modules/physics/settings.h"

#include <gtest/gtest.h>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::physics {
namespace settings_cases {

Config config(const char* json) {
  auto c = Config::from_json_text(json);
  EXPECT_TRUE(c.has_value());
  return *c;
}

TEST(PhysicsSettings, ReadShapeCases) {
  const Config c = config(R"({
    "a": {"shape": "circle", "radius": 25},
    "b": {"shape": "cuboid", "width": 4, "height": 2},
    "c": {"shape": "Cuboid", "width": 4, "height": 2},
    "d": {"shape": "polygon"},
    "e": {"shape": "cuboid", "width": 4},
    "f": {"radius": 3}
  })");
  struct Case {
    const char* key;
    std::optional<ShapeKind> kind;
    Vec2 extents;
    bool not_implemented;
  };
  const Case cases[] = {
      {"a", ShapeKind::Circle, {25, 0}, false},      {"b", ShapeKind::Rectangle, {2, 1}, false},
      {"c", std::nullopt, {}, true},                 {"d", std::nullopt, {}, true},
      {"e", std::nullopt, {}, false},                {"f", std::nullopt, {}, false},
      {"missing", std::nullopt, {}, false},
  };
  for (const auto& k : cases) {
    const auto shape = read_shape(c, k.key);
    ASSERT_EQ(shape.has_value(), k.kind.has_value()) << k.key;
    if (!shape) {
      EXPECT_EQ(shape.error() == "not implemented", k.not_implemented) << k.key << ": " << shape.error();
      continue;
    }
    EXPECT_EQ(shape->kind(), *k.kind);
    if (*k.kind == ShapeKind::Circle) { EXPECT_EQ(shape->radius(), k.extents.x); }
    if (*k.kind == ShapeKind::Rectangle) { EXPECT_EQ(shape->half_extents(), k.extents); }
  }
}

TEST(PhysicsSettings, CollisionGroupNamesFallBackToDefault) {
  const Config c = config(R"({"g": {"a": "BulletGroup", "b": "nonsense", "c": "", "d": 5}})");
  EXPECT_EQ(*read_collision_group_setting(c, "g.a"), collision_groups_for(CollisionGroupKind::BulletGroup));
  EXPECT_EQ(*read_collision_group_setting(c, "g.b"), collision_groups_for(CollisionGroupKind::DefaultGroup));
  EXPECT_EQ(*read_collision_group_setting(c, "g.c"), collision_groups_for(CollisionGroupKind::DefaultGroup));
  EXPECT_FALSE(read_collision_group_setting(c, "g.d").has_value());
  EXPECT_FALSE(read_collision_group_setting(c, "g.missing").has_value());
}

TEST(PhysicsSettings, EntitySectionOverwritesOnlyWhatItHolds) {
  const Config c = config(R"({"entities": {
    "ball": {"physics": {"material": {"friction": 0.5}, "earth_friction": 2, "is_sensor": true,
                         "shape": {"shape": "circle", "radius": 0.5}, "collision_group": "itemsgroup",
                         "inertia": 3, "damage_to_speed_rate": 2, "damage_to_speed_max": 100}},
    "odd": {"physics": {"shape": {"shape": "triangle"}, "earth_friction": "fast"}},
    "door": {"sensor": {"shape": {"shape": "cuboid", "width": 2, "height": 6}, "collision_group": "zerogroup"}}
  }})");
  PhysicsComponent ball = new_physics_component();
  read_physics_settings(ball, "entities.ball", c);
  EXPECT_EQ(ball.material.friction, 0.5f);
  EXPECT_EQ(ball.material.restitution, 0.0f);
  EXPECT_EQ(ball.earth_friction, 2.0f);
  EXPECT_EQ(ball.angular_friction, 1000.0f);
  EXPECT_TRUE(ball.is_sensor);
  EXPECT_FALSE(ball.is_static);
  EXPECT_EQ(physics_shape_radius(ball), 0.5f);
  EXPECT_EQ(ball.collision_groups, collision_groups_for(CollisionGroupKind::ItemsGroup));
  EXPECT_EQ(ball.inertia, 3.0f);
  DamageToSpeedComponent push{1, 1};
  read_damage_to_speed_component(push, "entities.ball", c);
  EXPECT_EQ(push.rate, 2.0f);
  EXPECT_EQ(push.max, 100.0f);

  PhysicsComponent odd = new_physics_component();
  try {
    read_physics_settings(odd, "entities.odd", c);
    ADD_FAILURE() << "an unknown shape kind was accepted";
  } catch (const settings::SettingsError& e) {
    EXPECT_EQ(e.key(), "entities.odd.physics.shape.shape");
  }

  SensorComponent door = new_sensor_component();
  read_sensor_component(door, "entities.door", c);
  EXPECT_EQ(door.shape.half_extents(), (Vec2{1, 3}));
  EXPECT_EQ(door.collision_groups, collision_groups_for(CollisionGroupKind::ZeroGroup));

  const PhysicsComponent fresh = new_physics_component();
  EXPECT_TRUE(fresh.enabled);
  EXPECT_FALSE(fresh.rebuild);
  EXPECT_FALSE(fresh.body.has_value());
  EXPECT_EQ(fresh.inertia, 1.0f);
  EXPECT_EQ(physics_shape_radius(fresh), 0.0f);
}

}  // namespace settings_cases
}  // namespace velmoran::modules::physics
