/*
 * Each run narrows the physics contacts in stages: contacts become (mine, other) pairs, pairs are
 * filtered by tags, relation and hat, and each mine left gets health 0. The two member vectors are
 * scratch space, emptied before use and carrying nothing from one run to the next.
 */
#include "modules/deathoncollision/systems/death_on_collision.h"

#include "core/gameworld/system_registry.h"
#include "modules/collisiondamage/contacts.h"
#include "modules/damage/relation.h"

namespace velmoran::modules::deathoncollision {
namespace {

bool wears_magic_hat(const ecs::World& world, ecs::Entity e) {
  // A world may have no inventory storage at all, so this is tested before the component is looked
  // up.
  if (!world.has_storage<inventory::InventoryComponent>()) return false;
  const auto* inventory = world.get<inventory::InventoryComponent>(e);
  if (inventory == nullptr) return false;
  const auto& hat = inventory->hat_slot.get().stack;
  return hat && hat->kind() == inventory::item::MagicHat;
}

}  // namespace

void MineDeathOnCollisionSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    pairs_.clear();
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (physics_world == nullptr || owners == nullptr) return;
    // Appended to: emptied first, capacity kept.
    contacts_.clear();
    collisiondamage::resolve_proximity_events(*physics_world, *owners, contacts_);
    if (contacts_.empty()) return;

    const auto& mines = world.read<MineDeathOnCollisionComponent>();
    for (const auto& contact : contacts_) {
      // Only the start of a contact counts; an entity that stays on a mine does not trigger it
      // again.
      if (!contact.started) continue;
      if (mines.contains(contact.first)) pairs_.emplace_back(contact.first, contact.second);
      // Not an else: when two mines touch, each is the other's trigger and both pairs are kept.
      if (mines.contains(contact.second)) pairs_.emplace_back(contact.second, contact.first);
    }
    if (pairs_.empty()) return;

    const damage::EntityRelations relations(world);
    auto& healths = world.write<health::HealthComponent>();
    for (const auto& [mine, other] : pairs_) {
      // The pointer is not tested because pairs_ holds only mines found in this storage above, and
      // nothing in between removes them.
      const auto& ignored = mines.get(mine)->ignore_tags;
      if (collisiondamage::carries_any_tag(world, other, ignored)) continue;
      if (damage::related(relations.relation_opt(mine, other).flags)) continue;
      // The hat is looked up only on a living entity; one already gone skips this test and can
      // still set the mine off.
      if (world.is_alive(other) && wears_magic_hat(world, other)) continue;
      if (auto* health = healths.get_mut(mine)) health->health.set(0.0f);
    }
  });
}

}  // namespace velmoran::modules::deathoncollision
