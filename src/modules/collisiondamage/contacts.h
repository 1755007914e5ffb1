#pragma once
// Contact and proximity events of the last physics step as pairs of entities
// (modules/physics/contacts.h), and the touching/entered lists that contact
// damage and fire keep from them.
#include <span>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/physics/contacts.h"
#include "modules/tags/components.h"

namespace velmoran::modules::collisiondamage {

// The tag tests of the touch-driven rules: the entity carries any of `wanted`
// (never for an empty list).
bool carries_any_tag(const ecs::World& world, ecs::Entity e, std::span<const tags::Tag> wanted);

// The resolver of the step's events lives with the physics records; the
// touch-driven rules here keep using it under these names.
using physics::collider_entity;
using physics::EntityContact;
using physics::resolve_contact_events;
using physics::resolve_proximity_events;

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
