#pragma once
// The damage world with a physics world for the trap systems: traps are
// static sensor squares, walkers solid balls; `physics()` runs the world's
// maintenance and one physics step whose events replace the last step's.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/ecs/event_channel.h"
#include "modules/damage/damage_world.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/traps/components.h"
#include "modules/traps/held.h"
#include "modules/traps/systems/traps.h"

namespace velmoran::modules::traps::testing {

inline const physics::CollisionGroups kTrapGroups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);

struct TrapWorld : damage::testing::DamageWorld {
  TrapWorld() {
    prepare<TrapSystem>();
    events_reader = world.fetch_mut<ecs::EventChannel<TrapEvent>>().register_reader();
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }
  TrappedEntities& trapped() { return world.fetch_mut<TrappedEntities>(); }

  // A free trap at `at` catching what carries `tags`.
  ecs::Entity trap(Vec2 at, std::vector<tags::Tag> catches = {tags::Tag::Trappable}, float damage = 15.0f,
                   bool auto_destroy = false) {
    const ecs::Entity e = attacker();
    world.insert(e, TransformComponent(at, 0.0f));
    TrapComponent trap;
    trap.tags = std::move(catches);
    trap.damage = damage;
    trap.auto_destroy = auto_destroy;
    world.insert(e, std::move(trap));
    const auto body = bodies().insert_body({.position = at, .status = physics::BodyStatus::Static});
    bodies().attach_collider(body, {physics::CollisionShape::rectangle(0.5f, 0.5f), {}, kTrapGroups, true});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    return e;
  }

  // A solid ball of radius 0.3 at `at` with the tag "trappable".
  ecs::Entity walker(Vec2 at, float angle = 0.0f) {
    const ecs::Entity e = receiver();
    world.insert(e, TransformComponent(at, angle));
    const auto body = bodies().insert_body({.position = at, .angle = angle});
    bodies().attach_collider(body, {physics::CollisionShape::circle(0.3f), {}, kTrapGroups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent component = physics::new_physics_component();
    component.body = body;
    world.insert(e, std::move(component));
    tag(e, {tags::Tag::Trappable});
    return e;
  }

  void physics() {
    world.maintain();
    bodies().clear_events();
    bodies().step(0.05f);
  }

  // One tick: maintenance, physics step, the trap system.
  void tick() {
    physics();
    system.run(world);
  }

  const TrapComponent& trap_of(ecs::Entity e) const { return *world.get<TrapComponent>(e); }
  bool held(ecs::Entity e) { return is_held(world, trapped(), e); }

  std::vector<TrapEvent> take_trap_events() {
    std::vector<TrapEvent> out;
    for (const TrapEvent& event : world.fetch_mut<ecs::EventChannel<TrapEvent>>().read(events_reader)) {
      out.push_back(event);
    }
    return out;
  }

  TrapSystem system;
  ecs::ReaderId events_reader;
};

}  // namespace velmoran::modules::traps::testing
