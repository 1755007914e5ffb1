#pragma once
// A small world for the spawners. The spawners are handed a fixture maker
// that builds each kind as the world's FixtureKinds resource describes (with
// or without a transform, a home, levels or growth), so that each test shows
// the spawner's own rule; a kind missing there is made as a bare entity of
// its kind, with no place in the world.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/experience/components.h"
#include "modules/grow/components.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/world.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::spawning_testing {

using entities::EntityType;

struct FixtureKind {
  bool transform = true;
  bool initial_position = true;
  bool experience = false;
  // A young animal's growing record.
  std::optional<grow::GrowingComponent> growing = std::nullopt;
};

struct FixtureKinds {
  std::map<EntityType, FixtureKind> kinds;
  // Prefixes the maker was asked for, in order.
  std::vector<std::string> prefixes;
};

inline ecs::Entity make_fixture(EntityType kind, ecs::World& world, std::string_view prefix) {
  auto& fixtures = world.fetch_mut<FixtureKinds>();
  fixtures.prefixes.emplace_back(prefix);
  const ecs::Entity e = world.create_entity();
  world.register_component<entities::EntityTypeComponent>();
  world.insert(e, entities::EntityTypeComponent{kind});
  const auto it = fixtures.kinds.find(kind);
  if (it == fixtures.kinds.end()) return e;
  if (it->second.transform) world.insert(e, new_transform_component());
  if (it->second.initial_position) {
    world.register_component<InitialPositionComponent>();
    world.insert(e, InitialPositionComponent{{-1.0f, -1.0f}});
  }
  if (it->second.experience) {
    world.register_component<experience::ExperienceComponent>();
    world.insert(e, experience::ExperienceComponent{});
  }
  if (it->second.growing) {
    world.register_component<grow::GrowingComponent>();
    world.insert(e, *it->second.growing);
  }
  return e;
}

// The world every spawner test starts from: a 100 x 100 map with nothing on
// it, ticks of 0.05 s, and fixture kinds.
struct SpawnWorld {
  ecs::World world;

  explicit SpawnWorld(double delta = 0.05) {
    world.insert_resource(core::gameworld::Time{delta, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 100.0f, 100.0f});
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(FixtureKinds{});
    world.register_component<TransformComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<InitialPositionComponent>();
  }
  void kind(EntityType type, FixtureKind shape = {}) { world.fetch_mut<FixtureKinds>().kinds[type] = shape; }

  ecs::Entity placed(EntityType type, Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{type});
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }
  ecs::Entity player(Vec2 at) { return placed(EntityType::Player, at); }

  // A static wall over the square of half side `half` around `at`.
  void wall(Vec2 at, float half) {
    auto& physics = world.fetch_mut<physics::PhysicsWorld>();
    const auto body = physics.insert_body({.position = at, .status = physics::BodyStatus::Static});
    physics.attach_collider(body, {physics::CollisionShape::rectangle(half, half), {},
                                   physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup), false});
  }

  // Every live entity of the kind, in entity order, those made at the last
  // maintenance included (joins over the entities find them a maintenance later).
  std::vector<ecs::Entity> all(EntityType type) const {
    std::vector<ecs::Entity> out;
    const auto& kinds = world.read<entities::EntityTypeComponent>();
    kinds.mask().for_each([&](std::uint32_t index) {
      const ecs::Entity e = world.entities().at(index);
      if (world.is_alive(e) && kinds.get(e)->kind == type) out.push_back(e);
    });
    return out;
  }
  Vec2 position(ecs::Entity e) const { return world.get<TransformComponent>(e)->position.value; }
  std::size_t asked() const { return world.fetch<FixtureKinds>().prefixes.size(); }
};

}  // namespace velmoran::modules::spawning_testing
