#pragma once
// Contact and proximity events of the last physics step as pairs of entities,
// for the rules driven by touch (hazards, fire, traps, pads, portals, doors).
//
// A collider stands for the entity of its body: the collider must still exist
// (same generation) and its body must have an owner in the body map. A pair
// whose two colliders do not both resolve is left out.
#include <cstdint>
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

// World resource: the step's proximity events as entity pairs, shared by the
// systems that read them in one tick. The pairs are worked out when first
// asked for after the events (or the colliders they name) changed, so every
// reader sees what resolve_proximity_events would give it, at the cost of one
// resolution per step. Readers declare it for writing.
//
// The owner of each body found is remembered by body handle: a body gets its
// owner when it is made and loses it only when it is removed (its handle then
// names nothing again), so a remembered owner stays right for as long as the
// body exists. Bodies without an owner are looked up each time.
class ProximityPairs {
 public:
  const std::vector<EntityContact>& resolve(const PhysicsWorld& physics, const BodyOwnerMap& owners);

 private:
  struct KnownOwner {
    BodyHandle body;
    ecs::Entity entity;
  };
  // The remembered owner, else the map's (remembered from then on). Most
  // bodies of a step were seen before: that case is inline, the map's look-up
  // is not.
  std::optional<ecs::Entity> owner_of(const BodyOwnerMap& owners, BodyHandle body) {
    if (body.index < known_.size() && known_[body.index].body == body) [[likely]] return known_[body.index].entity;
    return look_up_owner(owners, body);
  }
  std::optional<ecs::Entity> look_up_owner(const BodyOwnerMap& owners, BodyHandle body);

  std::uint64_t physics_ = 0;  // PhysicsWorld::instance
  const BodyOwnerMap* owners_ = nullptr;
  std::uint64_t version_ = 0;
  std::vector<EntityContact> pairs_;
  // By body index.
  std::vector<KnownOwner> known_;
};

}  // namespace velmoran::modules::physics
