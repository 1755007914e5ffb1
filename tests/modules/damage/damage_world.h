/*
 * Builds entities for the damage tests and gives the tests direct access to the hit queue.
 * `prepare` comes first, as it sets up what the systems under test declare; the builders then add
 * the storages and resources that not every system needs. Ids tie the parts together: `give_id`
 * enters an entity in the id table, and `same_team` reads the id back from there. Hits are
 * appended to one list in call order and stay there until a caller clears it through `events()`.
 */
#pragma once
// A small world for the damage systems: every storage and resource they
// declare, entities built from the parts a case needs, and hits appended to
// the damage list.
#include <cstdint>
#include <utility>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::damage::testing {

using ecs::ensure_access;

// The id counter belongs to the world, so ids start at 1 in each new one and are not reused within
// it.
struct DamageWorld {
  ecs::World world;
  std::uint64_t next_id = 1;

  // Expands to one `ensure_access` call per system, from left to right. Call it before adding
  // entities: `receiver` gives health, and `give_id` an id component, just when those storages
  // already exist.
  template <class... Systems>
  void prepare() {
    (ensure_access<Systems>(world), ...);
  }

  // A damageable entity with health and an id.
  ecs::Entity receiver(float health = 100.0f) {
    const ecs::Entity e = world.create_entity();
    world.register_component<DamageReceiverComponent>();
    world.insert(e, DamageReceiverComponent{});
    // Systems that do not declare health are tested without it, and the entity is then built with
    // no health at all. The maximum stays at 100 whatever `health` is, so `receiver(30.0f)` is a
    // wounded entity, not a small one.
    if (world.has_storage<health::HealthComponent>()) {
      health::HealthComponent hp;
      hp.health.value = health;
      hp.max_health.value = 100.0f;
      world.insert(e, hp);
    }
    give_id(e);
    return e;
  }
  // An entity that only attacks.
  ecs::Entity attacker() {
    const ecs::Entity e = world.create_entity();
    give_id(e);
    return e;
  }
  void give_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    // The component depends on the storage being there, but the table entry further down is always
    // made, so that teams work in worlds without id components.
    if (world.has_storage<id::IdComponent>()) world.insert(e, id::IdComponent{id});
    if (!world.has_resource<id::EntityTable>()) world.insert_resource(id::EntityTable{});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
  }
  ecs::Entity child_of(ecs::Entity parent) {
    // The child is a full receiver with its own id and health, so it can be hit as well as be
    // related to its parent.
    const ecs::Entity e = receiver();
    world.register_component<hierarchy::ChildComponent>();
    world.insert(e, hierarchy::ChildComponent{parent, {}});
    return e;
  }
  void same_team(std::initializer_list<ecs::Entity> members) {
    if (!world.has_resource<teams::TeamManager>()) world.insert_resource(teams::TeamManager{});
    auto& teams = world.fetch_mut<teams::TeamManager>();
    // Worked out before the loop, as the loop adds to the map being counted. The first team gets
    // 100, the next 101.
    const std::uint64_t team = teams.members.size() + 100;
    for (ecs::Entity e : members) {
      // Dereferenced unchecked, so a member has to come from a builder that gave it an id.
      const std::uint64_t id = *world.fetch<id::EntityTable>().id_of(e);
      // Membership is stored in both directions, and the two maps have to agree.
      teams.member_to_team[id] = team;
      teams.members[team].push_back(id);
    }
  }
  void tag(ecs::Entity e, std::initializer_list<tags::Tag> list) {
    if (!world.has_resource<tags::Tags>()) world.insert_resource(tags::Tags{});
    // Tags are filed under the entity's index alone; the generation is not passed on.
    world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::span(list.begin(), list.size()));
  }

  // A receiver carrying one item of `shield` in its inventory's shield slot.
  ecs::Entity shield_carrier(const inventory::ItemInfo& shield) {
    const ecs::Entity e = receiver();
    world.register_component<inventory::InventoryComponent>();
    inventory::InventoryComponent inventory;
    inventory.shield_slot.value.stack = inventory::make_item_stack(shield, 1);
    world.insert(e, std::move(inventory));
    return e;
  }
  // The stack in the entity's shield slot; none when the slot is empty.
  const inventory::ItemStack* shield_of(ecs::Entity e) const {
    // Also yields null for an entity with no inventory. The result points into the component, so
    // do not keep it across changes to the inventory.
    const auto* inventory = world.get<inventory::InventoryComponent>(e);
    if (inventory == nullptr || !inventory->shield_slot.value.stack) return nullptr;
    return &*inventory->shield_slot.value.stack;
  }
  // Puts `e` at `at` facing `angle`: a transform, and a round body of
  // `radius` and `mass` in the world's physics, named by its PhysicsComponent.
  physics::BodyHandle place(ecs::Entity e, Vec2 at, float angle = 0.0f, float mass = 1.0f, float radius = 0.5f) {
    // The transform and the body start at the same spot but are separate records; setting the
    // transform later leaves the body where it was. Each call adds a new body, so call it once per
    // entity.
    world.register_component<TransformComponent>();
    world.insert(e, TransformComponent(at, angle));
    if (!world.has_resource<physics::PhysicsWorld>()) world.insert_resource(physics::PhysicsWorld{});
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    const physics::BodyHandle body = bodies.insert_body({.position = at, .angle = angle, .mass = mass});
    bodies.attach_collider(body, {physics::CollisionShape::circle(radius), {}, {}, false});
    physics::PhysicsComponent record = physics::new_physics_component();
    record.shape = physics::CollisionShape::circle(radius);
    record.body = body;
    world.register_component<physics::PhysicsComponent>();
    world.insert(e, std::move(record));
    return body;
  }
  physics::BodyState body_of(ecs::Entity e) const {
    // Valid just for an entity that went through `place`, as neither step is checked. Returns a
    // copy, which does not follow later movement.
    return *world.fetch<physics::PhysicsWorld>().body(*world.get<physics::PhysicsComponent>(e)->body);
  }

  // The returned reference points into the list, so set fields at once: the next `hit` may move
  // the storage.
  DamageEvent& hit(ecs::Entity from, ecs::Entity to, float damage = 10.0f) {
    DamageEvent event;
    event.from = from;
    event.to = to;
    event.damage = damage;
    auto& events = world.fetch_mut<DamageEvents>().events;
    // Moved because an event can own an action, which cannot be copied.
    events.push_back(std::move(event));
    return events.back();
  }
  std::vector<DamageEvent>& events() { return world.fetch_mut<DamageEvents>().events; }
  float health_of(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }
};

}  // namespace velmoran::modules::damage::testing
