#pragma once
// Contact and proximity events of the last physics step as pairs of entities,
// for the rules driven by touch (hazards, fire, traps, pads, portals, doors).
//
// A collider stands for the entity of its body: the collider must still exist
// (same generation) and its body must have an owner in the body map. A pair
// whose two colliders do not both resolve is left out.
#include <optional>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"

namespace velmoran::modules::physics {

struct EntityContact {
  ecs::Entity first;
  ecs::Entity second;
  // Began touching or intersecting (true), or stopped (false).
  bool started = false;
  // The second entity's collider is a sensor.
  bool second_is_sensor = false;
  bool first_is_sensor = false;
  // The colliders of the pair and the bodies holding them, for rules that care
  // which of an entity's bodies was touched (a door's sensor, not its leaf).
  ColliderHandle first_collider;
  ColliderHandle second_collider;
  BodyHandle first_body;
  BodyHandle second_body;
};

std::optional<ecs::Entity> collider_entity(const PhysicsWorld& physics, const BodyOwnerMap& owners,
                                           ColliderHandle collider);

// The step's proximity events, in the engine's order, appended to `out`.
void resolve_proximity_events(const PhysicsWorld& physics, const BodyOwnerMap& owners,
                              std::vector<EntityContact>& out);
// The step's contact events, in the engine's order, appended to `out`.
void resolve_contact_events(const PhysicsWorld& physics, const BodyOwnerMap& owners,
                            std::vector<EntityContact>& out);

}  // namespace velmoran::modules::physics
