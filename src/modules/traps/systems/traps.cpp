/*
 * Runs the traps' tick as three passes over TrapComponent: release, catch, hold. They share the
 * TrappedEntities map, and catching works from contacts_, which is refilled from the physics
 * world's proximity events. A catch records its hold in the trap and in the map, then queues a
 * trap event and a damage event; the release pass of a later tick reads that hold back. The hold
 * pass comes last, so an entity caught in this tick is already moved onto its trap.
 */
#include "modules/traps/systems/traps.h"

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/item_kinds.h"
#include "modules/traps/held.h"

namespace velmoran::modules::traps {
namespace {

// A missing inventory or an empty hat slot counts as not wearing it, so such an entity can still
// be caught.
bool wears_magic_hat(const inventory::InventoryComponent* inventory) {
  if (inventory == nullptr) return false;
  const auto& stack = inventory->hat_slot.value.stack;
  return stack && stack->kind() == inventory::item::MagicHat;
}

}  // namespace

void TrapSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& traps = world.write<TrapComponent>();
    // Release, catch and hold all start from a trap: without one there is nothing to do.
    if (traps.size() == 0) return;
    auto& trapped = world.fetch_mut<TrappedEntities>();
    auto& trap_events = world.fetch_mut<ecs::EventChannel<TrapEvent>>();
    const ecs::Entities& entities = world.entities();
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto* counters = ecs::try_read<resurrection::ResurrectionComponent>(world);

    // 1. Release.
    ecs::join(entities, traps).each([&](ecs::Entity trap_entity, TrapComponent& trap) {
      if (!trap.held) return;
      const ecs::Entity held = trap.held->entity;
      const auto* counter = ecs::try_get(counters, held);
      // The hold must stem from the target's present life. With a counter, the recorded value has
      // to equal it: caught at 2 and now at 3 means a resurrection in between. Without a counter,
      // the hold must have recorded none either.
      const bool same_life = counter == nullptr ? !trap.held->resurrection.has_value()
                                                : trap.held->resurrection == counter->counter;
      if (world.is_alive(held) && ecs::try_get(transforms, held) != nullptr && same_life) return;
      // The trap entity is deleted only when release returns true; otherwise it stays in the
      // world.
      if (release(trap_entity, trap, trapped, trap_events)) world.delete_entity(trap_entity);
    });

    // 2. Catch.
    contacts_.clear();
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (physics_world != nullptr && owners != nullptr) {
      collisiondamage::resolve_proximity_events(*physics_world, *owners, contacts_);
    }
    // The lookups and the relations object are needed only for catching, so a tick without
    // contacts skips them.
    if (!contacts_.empty()) {
      const auto* tag_table = world.try_fetch<tags::Tags>();
      const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
      const auto* illusions = ecs::try_read<illusionhat::IllusionHatComponent>(world);
      const auto* ids = ecs::try_read<id::IdComponent>(world);
      // Visibility and replication storages are optional; in a world without them a catch still
      // holds and hurts, it just leaves those components out.
      auto* visibilities = world.has_storage<visibility::VisibilityComponent>()
                               ? &world.write<visibility::VisibilityComponent>()
                               : nullptr;
      auto* controllers = world.has_storage<replication::ReplicationControllerComponent>()
                              ? &world.write<replication::ReplicationControllerComponent>()
                              : nullptr;
      auto& damage_list = world.fetch_mut<damage::DamageEvents>().events;
      const damage::EntityRelations relations(world);

      const auto try_catch = [&](ecs::Entity trap_entity, ecs::Entity target) {
        TrapComponent* trap = traps.get_mut(trap_entity);
        if (trap == nullptr) return;
        // Depends on trap_of being written during this loop. If two traps start touching one
        // entity in the same tick, the first contact in contacts_ wins and the second trap finds
        // the entity held.
        if (is_held(world, trapped, target)) return;
        if (trap->held) return;
        // Without a tag table nothing is caught, since a target qualifies only through one of the
        // trap's tags.
        if (tag_table == nullptr || !tag_table->has_any_tag(target.index, trap->tags)) return;
        if (damage::related(relations.relation(trap_entity, target))) return;
        if (wears_magic_hat(ecs::try_get(inventories, target))) return;
        const auto* illusion = ecs::try_get(illusions, target);
        if (illusion != nullptr && illusionhat::illusion_hides_wearer(illusion->state)) return;

        if (auto* controller = controllers == nullptr ? nullptr : controllers->get_mut(trap_entity)) {
          controller->mode = replication::ReplicationMode::All;
        }
        if (auto* seen = visibilities == nullptr ? nullptr : visibilities->get_mut(trap_entity)) {
          seen->visibility.set(0.0f);
        }
        // A target without an IdComponent is held all the same, with no id recorded.
        const auto* target_id = ecs::try_get(ids, target);
        start_holding(*trap, hold_on(world, target),
                      target_id == nullptr ? std::nullopt : std::optional(target_id->id));
        trapped.trap_of[target] = trap_entity;
        trap_events.write(TrapEvent{trap_entity, target});

        // Queued once per catch and not by the hold pass, so staying in the trap costs no further
        // damage from here.
        damage::DamageEvent hit;
        hit.damage = trap->damage;
        hit.tag = damage::DamageKind::trap;
        hit.from = trap_entity;
        hit.to = target;
        damage_list.push_back(std::move(hit));
      };
      for (const collisiondamage::EntityContact& contact : contacts_) {
        // Only the start of an overlap counts. An entity that was already touching a trap when it
        // became free is not caught until a new contact starts.
        if (!contact.started) continue;
        // A contact does not say which side is the trap, so both orders are tried; try_catch
        // returns at once when its first argument has no TrapComponent.
        try_catch(contact.first, contact.second);
        try_catch(contact.second, contact.first);
      }
    }

    // 3. Hold.
    auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
    const auto* physics_components = ecs::try_read<physics::PhysicsComponent>(world);
    if (bodies == nullptr || physics_components == nullptr) return;
    ecs::join(entities, traps).each([&](ecs::Entity trap_entity, TrapComponent& trap) {
      if (!trap.held) return;
      const auto* at = ecs::try_get(transforms, trap_entity);
      const auto* physics = ecs::try_get(physics_components, trap.held->entity);
      if (at == nullptr || physics == nullptr || !physics->body) return;
      const auto state = bodies->body(*physics->body);
      if (!state) return;
      // Repeated every tick because the body keeps its velocities and would otherwise drift off.
      // The current angle is passed back in so that only the position changes.
      bodies->set_position(*physics->body, at->position.get(), state->angle);
    });
  });
}

}  // namespace velmoran::modules::traps
