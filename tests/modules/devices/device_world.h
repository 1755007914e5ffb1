#pragma once
// A small world with a physics world for the devices that act on what touches
// them (portals, platforms, boost pads, automatic doors): entities get bodies
// owned through the body map, `physics()` runs the world's maintenance and
// one physics step whose events replace the last step's, as the physics
// system would.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::testing {

class DeviceWorld {
 public:
  ecs::World world;

  explicit DeviceWorld(double delta = 0.05) {
    world.register_component<TransformComponent>();
    world.register_component<modules::physics::PhysicsComponent>();
    world.register_component<modules::physics::SensorComponent>();
    world.register_component<modules::physics::VelocityComponent>();
    world.register_component<modules::hierarchy::ChildComponent>();
    world.register_component<modules::hierarchy::ParentComponent>();
    world.register_component<modules::transport::TransportComponent>();
    world.register_component<modules::transport::TransportSeatComponent>();
    world.insert_resource(core::gameworld::Time{delta, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(modules::physics::PhysicsWorld{});
    world.insert_resource(modules::physics::BodyOwnerMap{});
    world.insert_resource(modules::tags::Tags{});
    world.insert_resource(modules::id::EntityTable{});
    world.insert_resource(modules::teams::TeamManager{});
    world.insert_resource(modules::network::NetworkBroadcastQueue{});
  }

  modules::physics::PhysicsWorld& bodies() { return world.fetch_mut<modules::physics::PhysicsWorld>(); }

  // An entity standing at `at`, without a body.
  ecs::Entity entity(Vec2 at, float rotation = 0.0f) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, rotation));
    return e;
  }

  // A static sensor square of half side `half` owned by `e` (a pad, a portal,
  // a door's sensor area); with `as_sensor` it is filed as the entity's
  // SensorComponent.
  modules::physics::BodyHandle sensor_area(ecs::Entity e, Vec2 at, float half, bool as_sensor = false) {
    const auto body = bodies().insert_body({.position = at, .status = modules::physics::BodyStatus::Static});
    bodies().attach_collider(body, {modules::physics::CollisionShape::rectangle(half, half), {}, groups(), true});
    own(body, e, as_sensor ? modules::physics::BodyMode::Sensor : modules::physics::BodyMode::Physics);
    if (as_sensor) {
      modules::physics::SensorComponent sensor = modules::physics::new_sensor_component();
      sensor.body = body;
      world.insert(e, sensor);
    }
    return body;
  }

  // A dynamic ball of radius 0.3 whose body is the entity's PhysicsComponent body.
  ecs::Entity walker(Vec2 at, float mass = 1.0f) {
    const ecs::Entity e = entity(at);
    const auto body = bodies().insert_body({.position = at, .mass = mass});
    bodies().attach_collider(body, {modules::physics::CollisionShape::circle(0.3f), {}, groups(), false});
    own(body, e, modules::physics::BodyMode::Physics);
    modules::physics::PhysicsComponent physics = modules::physics::new_physics_component();
    physics.body = body;
    world.insert(e, physics);
    return e;
  }

  // Moves the entity and, when it has one, its body.
  void move(ecs::Entity e, Vec2 to) {
    world.get_mut<TransformComponent>(e)->position.set(to);
    if (const auto* physics = world.get<modules::physics::PhysicsComponent>(e); physics && physics->body) {
      bodies().set_position(*physics->body, to, 0.0f);
    }
  }

  Vec2 position(ecs::Entity e) const { return world.get<TransformComponent>(e)->position.value; }

  // The world's maintenance after a tick (new entities join, deleted ones
  // leave), then one physics step whose events replace the last step's.
  void physics() {
    world.maintain();
    bodies().clear_events();
    bodies().step(0.05f);
  }

  void tag(ecs::Entity e, std::initializer_list<modules::tags::Tag> carried) {
    world.fetch_mut<modules::tags::Tags>().set_entity_tags(e.index, std::vector<modules::tags::Tag>(carried));
  }

  void with_id(ecs::Entity e, std::uint64_t id) {
    modules::id::register_in_entity_table(world.fetch_mut<modules::id::EntityTable>(), id, e);
  }

  // A child link as the hierarchy keeps it: the child names its parent and
  // the parent lists the child.
  void child_of(ecs::Entity child, ecs::Entity parent) {
    world.insert(child, modules::hierarchy::ChildComponent{parent, {}});
    if (world.get<modules::hierarchy::ParentComponent>(parent) == nullptr) {
      world.insert(parent, modules::hierarchy::ParentComponent{});
    }
    world.get_mut<modules::hierarchy::ParentComponent>(parent)->children.push_back(child);
  }

  // Puts the two ids into one team.
  void teammates(std::uint64_t a, std::uint64_t b) {
    auto& teams = world.fetch_mut<modules::teams::TeamManager>();
    constexpr std::uint64_t kTeam = 900;
    teams.member_to_team[a] = kTeam;
    teams.member_to_team[b] = kTeam;
    teams.members[kTeam] = {a, b};
  }

  // A vehicle (a walker with seats) whose seats hold the given occupants in order.
  ecs::Entity vehicle(Vec2 at, std::initializer_list<std::optional<ecs::Entity>> occupants) {
    const ecs::Entity v = walker(at);
    modules::transport::TransportComponent transport;
    for (const std::optional<ecs::Entity>& who : occupants) {
      const ecs::Entity seat = world.create_entity();
      world.insert(seat, modules::transport::TransportSeatComponent{who, {}, {}});
      transport.seat_entities.push_back(seat);
    }
    world.insert(v, std::move(transport));
    return v;
  }

  static modules::physics::CollisionGroups groups() {
    return modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::DefaultGroup);
  }

 private:
  void own(modules::physics::BodyHandle body, ecs::Entity e, modules::physics::BodyMode mode) {
    world.fetch_mut<modules::physics::BodyOwnerMap>().owners[body] = {mode, e};
  }
};

}  // namespace velmoran::testing
