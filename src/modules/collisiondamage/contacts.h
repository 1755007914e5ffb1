#pragma once
// Contact and proximity events of the last physics step as pairs of entities,
// and the touching/entered lists that contact damage and fire keep from them.
//
// A collider stands for the entity of its body: the collider must still exist
// (same generation) and its body must have an owner in the body map. A pair
// whose two colliders do not both resolve is left out.
#include <optional>
#include <span>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/components.h"

namespace velmoran::modules::collisiondamage {

// The tag tests of the touch-driven rules: the entity carries any of `wanted`
// (never for an empty list).
bool carries_any_tag(const ecs::World& world, ecs::Entity e, std::span<const tags::Tag> wanted);

struct EntityContact {
  ecs::Entity first;
  ecs::Entity second;
  // Began touching or intersecting (true), or stopped (false).
  bool started = false;
  // The second entity's collider is a sensor.
  bool second_is_sensor = false;
  bool first_is_sensor = false;
};

std::optional<ecs::Entity> collider_entity(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                                           physics::ColliderHandle collider);

// The step's proximity events, in the engine's order, appended to `out`.
void resolve_proximity_events(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                              std::vector<EntityContact>& out);
// The step's contact events, in the engine's order, appended to `out`.
void resolve_contact_events(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                            std::vector<EntityContact>& out);

// What an entity in contact with a hazard or fire is listed in: `touching`
// while the contact lasts (an entity may be listed once per touching pair),
// `entered` from the start of the contact until the next damage pass.
struct ContactLists {
  std::vector<ecs::Entity>& touching;
  std::vector<ecs::Entity>& entered;

  void begin(ecs::Entity other) const {
    touching.push_back(other);
    entered.push_back(other);
  }
  // Every occurrence leaves both lists, also when another pair of the same
  // two entities still touches.
  void end(ecs::Entity other) const {
    std::erase(touching, other);
    std::erase(entered, other);
  }
};

}  // namespace velmoran::modules::collisiondamage
