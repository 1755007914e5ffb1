#pragma once
// A small world with a physics world for the touch-driven rules: entities get
// bodies, `physics()` steps the physics world as the physics system would
// (events of the step replace the previous ones), and hits are read back from
// the damage list.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::testing {

inline const modules::physics::CollisionGroups kGroups =
    modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::DefaultGroup);

class ContactWorld {
 public:
  ecs::World world;

  explicit ContactWorld(double delta = 0.25) {
    world.register_component<TransformComponent>();
    world.register_component<modules::tags::TagsComponent>();
    world.register_component<modules::physics::PhysicsComponent>();
    world.register_component<modules::health::HealthComponent>();
    world.register_component<modules::hierarchy::ChildComponent>();
    world.register_component<modules::transport::TransportComponent>();
    world.register_component<modules::transport::TransportSeatComponent>();
    world.insert_resource(core::gameworld::Time{delta, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(modules::damage::DamageEvents{});
    world.insert_resource(modules::physics::PhysicsWorld{});
    world.insert_resource(modules::physics::BodyOwnerMap{});
  }

  modules::physics::PhysicsWorld& bodies() { return world.fetch_mut<modules::physics::PhysicsWorld>(); }

  // An entity standing at `at`.
  ecs::Entity entity(Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }

  // A static sensor square of half size 0.5 (a hazard, a fire, a mine).
  ecs::Entity pad(Vec2 at) {
    const ecs::Entity e = entity(at);
    const auto body = bodies().insert_body({.position = at, .status = modules::physics::BodyStatus::Static});
    bodies().attach_collider(body, {modules::physics::CollisionShape::rectangle(0.5f, 0.5f), {}, kGroups, true});
    own(body, e);
    return e;
  }

  // A solid ball of radius 0.3 with `colliders` colliders on its body.
  ecs::Entity walker(Vec2 at, int colliders = 1) {
    const ecs::Entity e = entity(at);
    const auto body = bodies().insert_body({.position = at});
    for (int i = 0; i < colliders; ++i) {
      bodies().attach_collider(body, {modules::physics::CollisionShape::circle(0.3f), {}, kGroups, false});
    }
    own(body, e);
    return e;
  }

  // Moves the entity and its body.
  void move(ecs::Entity e, Vec2 to) {
    world.get_mut<TransformComponent>(e)->position.set(to);
    bodies().set_position(body_of(e), to, 0.0f);
  }

  // The world's maintenance after a tick (new entities join, deleted ones
  // leave), then one physics step whose events replace the last step's.
  void physics() {
    world.maintain();
    bodies().clear_events();
    bodies().step(0.05f);
  }

  void tag(ecs::Entity e, std::initializer_list<modules::tags::Tag> carried) {
    world.insert(e, modules::tags::TagsComponent{std::vector<modules::tags::Tag>(carried)});
  }

  void health(ecs::Entity e, float value, float max) {
    modules::health::HealthComponent h;
    h.health.set(value);
    h.max_health.set(max);
    world.insert(e, h);
  }

  void child_of(ecs::Entity child, ecs::Entity parent) {
    world.insert(child, modules::hierarchy::ChildComponent{parent, {}});
  }

  // A vehicle whose two seats hold nobody and then `occupant`.
  ecs::Entity vehicle_carrying(Vec2 at, ecs::Entity occupant) {
    const ecs::Entity v = walker(at);
    modules::transport::TransportComponent transport;
    for (std::optional<ecs::Entity> who : {std::optional<ecs::Entity>{}, std::optional(occupant)}) {
      const ecs::Entity seat = world.create_entity();
      world.insert(seat, modules::transport::TransportSeatComponent{who, {}, {}});
      transport.seat_entities.push_back(seat);
    }
    world.insert(v, std::move(transport));
    return v;
  }

  // The hits appended since the last call.
  std::vector<modules::damage::DamageEvent> take_hits() {
    return std::exchange(world.fetch_mut<modules::damage::DamageEvents>().events, {});
  }

  modules::physics::BodyHandle body_of(ecs::Entity e) const {
    for (const auto& [body, owner] : world.fetch<modules::physics::BodyOwnerMap>().owners) {
      if (owner.entity == e) return body;
    }
    ADD_FAILURE() << "no body";
    return {};
  }

 private:
  void own(modules::physics::BodyHandle body, ecs::Entity e) {
    world.fetch_mut<modules::physics::BodyOwnerMap>().owners[body] = {modules::physics::BodyMode::Physics, e};
  }
};

// Hits on `target` in a list.
inline std::vector<const modules::damage::DamageEvent*> hits_on(const std::vector<modules::damage::DamageEvent>& hits,
                                                               ecs::Entity target) {
  std::vector<const modules::damage::DamageEvent*> out;
  for (const auto& hit : hits) {
    if (hit.to == target) out.push_back(&hit);
  }
  return out;
}

}  // namespace velmoran::testing
