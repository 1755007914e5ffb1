#pragma once
// A small world for the deferred projectile launches. To tell every field's
// source apart, the launches are handed a fixture maker (the factory's own
// projectiles are tested in deferred_projectiles_test.cpp) that builds each
// kind as the world's FixtureKinds resource describes:
// which projectile components it gets, with settings values ("kind values")
// that differ from every value a launch writes ("launch values").
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/bullet/components.h"
#include "modules/character/components.h"
#include "modules/character/deferred_projectiles.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character::testing {

// What the fixture maker gives an entity of one kind.
struct FixtureKind {
  bool transform = true;
  bool bullet = true;
  bool physics = true;
  bool velocity = true;
  bool id = true;
  bool initial_position = true;
  // A parent link the kind's prefab brings along.
  std::optional<ecs::Entity> prefab_parent = std::nullopt;
};

struct FixtureKinds {
  // Kinds missing here are made as bare entities: no projectile.
  std::map<entities::EntityType, FixtureKind> kinds;
  // Prefixes the maker was asked for, in order.
  std::vector<std::string> prefixes;
  std::uint64_t next_id = 1000;
};

// The BulletComponent a fixture kind's settings give.
inline bullet::BulletComponent kind_bullet() {
  bullet::BulletComponent b;
  b.ignore_tags = {tags::Tag::Nature};
  b.hit_list = {ecs::Entity{77, 1}};
  b.passthrough_tags = {tags::Tag::Units};
  b.uuid = "kind-uuid";
  b.source = "kind-source";
  b.slot = 9;
  b.push = 1.0f;
  b.damage = 2.0f;
  b.distance = 3.0f;
  b.critical_chance = 0.25f;
  b.ignore_shield_chance = 0.5f;
  b.durability = 4;
  b.item = 10;
  b.second_item = 11;
  b.make_fire = true;
  b.allow_redirect = true;
  return b;
}

inline ecs::Entity make_fixture_projectile(entities::EntityType kind, ecs::World& world, std::string_view prefix) {
  auto& fixtures = world.fetch_mut<FixtureKinds>();
  fixtures.prefixes.emplace_back(prefix);
  const ecs::Entity e = world.create_entity();
  const auto it = fixtures.kinds.find(kind);
  if (it == fixtures.kinds.end()) return e;  // a kind not described: a bare entity
  const FixtureKind& shape = it->second;
  if (shape.transform) world.insert(e, new_transform_component());
  if (shape.bullet) world.insert(e, kind_bullet());
  if (shape.physics) world.insert(e, physics::PhysicsComponent{});
  if (shape.velocity) world.insert(e, physics::VelocityComponent{{5.0f, 5.0f}, {}});
  if (shape.id) world.insert(e, id::IdComponent{fixtures.next_id++});
  if (shape.initial_position) world.insert(e, InitialPositionComponent{{-1.0f, -1.0f}});
  if (shape.prefab_parent) {
    hierarchy::ChildComponent link;
    link.parent = *shape.prefab_parent;
    link.parent_id.set(4242);
    world.insert(e, std::move(link));
  }
  return e;
}

class LaunchWorld {
 public:
  ecs::World world;

  LaunchWorld() {
    world.register_component<TransformComponent>();
    world.register_component<InitialPositionComponent>();
    world.register_component<bullet::BulletComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<GrapplingComponent>();
    world.insert_resource(FixtureKinds{});
  }

  void add_kind(entities::EntityType kind, FixtureKind shape = {}) {
    world.fetch_mut<FixtureKinds>().kinds[kind] = shape;
  }

  // A character with an id (and a rope record).
  ecs::Entity character(std::uint64_t id) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, id::IdComponent{id});
    world.insert(e, GrapplingComponent{});
    return e;
  }

  // Every entity with a BulletComponent, in index order.
  std::vector<ecs::Entity> projectiles() const {
    std::vector<ecs::Entity> out;
    const auto& bullets = world.read<bullet::BulletComponent>();
    bullets.mask().for_each([&](std::uint32_t index) { out.push_back(world.entities().at(index)); });
    return out;
  }
  std::size_t alive_count() const {
    std::size_t n = 0;
    world.entities().mask().for_each([&](std::uint32_t) { ++n; });
    return n;
  }
};

// A launch whose every field differs from the fixture kind's values.
inline ProjectileLaunch full_launch(ecs::Entity launcher, std::uint64_t launcher_id, ecs::Entity vehicle,
                                    entities::EntityType kind) {
  ProjectileLaunch launch;
  launch.prefix = "entities.fixture";
  launch.ignore_tags = {tags::Tag::IgnoreWhenShootFromPlatform};
  launch.hit_list = {vehicle};
  launch.passthrough_tags = {tags::Tag::Buildings, tags::Tag::Defense};
  launch.uuid = "0b9f6a3c-8d1e-4c4f-9a57-3f0e2d1c4b5a";
  launch.source = "cheat";
  launch.launcher = launcher;
  launch.launcher_id = launcher_id;
  launch.position = {30.0f, 40.0f};
  launch.direction = {0.0f, 1.0f};
  launch.slot = 3;
  launch.item = 20;
  launch.second_item = 21;
  launch.push = 11.0f;
  launch.damage = 12.0f;
  launch.distance = 13.0f;
  launch.critical_chance = 0.75f;
  launch.ignore_shield_chance = 0.125f;
  launch.durability = 14;
  launch.speed = 8.0f;
  launch.kind = kind;
  launch.make_fire = false;
  launch.allow_redirect = false;
  return launch;
}

// How each BulletComponent field of a projectile came out, one letter per
// field in this order: ignore tags, hit list, pass-through tags, uuid, source,
// slot, push, damage, distance, critical chance, ignore-shield chance,
// durability, item, second item, make fire, allow redirect. K: the kind's
// value, L: the launch's, E: empty.
template <class T>
void expect_field(std::string_view name, char how, const T& actual, const T& kind_value, const T& launch_value) {
  SCOPED_TRACE(std::string(name) + " " + how);
  switch (how) {
    case 'K':
      EXPECT_EQ(actual, kind_value);
      break;
    case 'L':
      EXPECT_EQ(actual, launch_value);
      break;
    case 'E':
      EXPECT_EQ(actual, T{});
      break;
    default:
      ADD_FAILURE() << "bad letter";
  }
}

inline void expect_bullet_fields(const bullet::BulletComponent& b, std::string_view row, const ProjectileLaunch& l) {
  ASSERT_EQ(row.size(), 16u);
  const bullet::BulletComponent k = kind_bullet();
  expect_field("ignore_tags", row[0], b.ignore_tags, k.ignore_tags, l.ignore_tags);
  expect_field("hit_list", row[1], b.hit_list, k.hit_list, l.hit_list);
  expect_field("passthrough_tags", row[2], b.passthrough_tags, k.passthrough_tags, l.passthrough_tags);
  expect_field("uuid", row[3], b.uuid, k.uuid, l.uuid);
  expect_field("source", row[4], b.source, k.source, l.source);
  expect_field("slot", row[5], b.slot, k.slot, l.slot);
  expect_field("push", row[6], b.push, k.push, l.push);
  expect_field("damage", row[7], b.damage, k.damage, l.damage);
  expect_field("distance", row[8], b.distance, k.distance, l.distance);
  expect_field("critical_chance", row[9], b.critical_chance, k.critical_chance, l.critical_chance);
  expect_field("ignore_shield_chance", row[10], b.ignore_shield_chance, k.ignore_shield_chance,
               l.ignore_shield_chance);
  expect_field("durability", row[11], b.durability, k.durability, l.durability);
  expect_field("item", row[12], b.item, k.item, l.item);
  expect_field("second_item", row[13], b.second_item, k.second_item, l.second_item);
  expect_field("make_fire", row[14], b.make_fire, k.make_fire, l.make_fire);
  expect_field("allow_redirect", row[15], b.allow_redirect, k.allow_redirect, l.allow_redirect);
}

// The writes every form makes: facing, position, body velocity, owner link
// and start position.
inline void expect_placed(const ecs::World& world, ecs::Entity p, const ProjectileLaunch& l) {
  const auto& t = *world.get<TransformComponent>(p);
  EXPECT_EQ(t.position.value, l.position);
  EXPECT_TRUE(t.position.is_setted && t.position.dirty);
  EXPECT_FLOAT_EQ(t.rotation.value, std::atan2(l.direction.y, l.direction.x));
  EXPECT_TRUE(t.rotation.is_setted && t.rotation.dirty);
  EXPECT_EQ(world.get<physics::PhysicsComponent>(p)->initial_velocity, l.direction * l.speed);
  const auto* link = world.get<hierarchy::ChildComponent>(p);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->parent, l.launcher);
  EXPECT_EQ(link->parent_id.value, l.launcher_id);
  EXPECT_TRUE(link->parent_id.is_setted);
  EXPECT_FALSE(link->parent_id.dirty);
  EXPECT_EQ(world.get<InitialPositionComponent>(p)->position, l.position);
}

// Lines of the captured log that contain `text`.
inline int count_lines(const std::string& log, std::string_view text) {
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace velmoran::modules::character::testing
