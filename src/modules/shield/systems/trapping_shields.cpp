/*
 * Lets two shields trap whoever hits their carrier. Each system builds a TrapView at the start of
 * its run, walks the damage list without changing the hits, and calls lay_trap for an attacker
 * that passes its checks. The two differ in the order of those checks, which decides how many
 * random numbers a run uses. Both consult TrappedEntities before laying, so one attacker does not
 * get a second trap.
 */
#include "modules/shield/systems/trapping_shields.h"

#include <optional>

#include "core/ecs/try_read.h"
#include "entities/traps.h"
#include "modules/damage/filter_chain.h"
#include "modules/inventory/item_kinds.h"
#include "utils/random.h"

namespace velmoran::modules::shield {
namespace {

// One of the two tags is enough, and both shields use the same mask: an attacker tagged only for
// webs can be caught in ice too.
constexpr tags::TagMask kTrappableTags = tags::tag_bit(tags::Tag::Trappable) | tags::tag_bit(tags::Tag::WebTrappable);

// What both shields look up about the carrier and the attacker of a hit.
struct TrapView {
  // Holds plain pointers into the world's storages, so a view is built anew for each run and not
  // kept between runs.
  explicit TrapView(ecs::World& world)
      : inventories(ecs::try_read<inventory::InventoryComponent>(world)),
        characters(ecs::try_read<character::CharacterComponent>(world)),
        buffs(ecs::try_read<buff::BuffComponent>(world)),
        transforms(ecs::try_read<TransformComponent>(world)),
        tag_table(world.try_fetch<tags::Tags>()),
        relations(world) {}

  bool carries(ecs::Entity e, inventory::ItemType shield) const {
    const auto* inventory = ecs::try_get(inventories, e);
    // The stack is tested before its kind is read, since the slot may be empty.
    return inventory != nullptr && inventory->shield_slot.value.stack &&
           inventory->shield_slot.value.stack->kind() == shield;
  }
  bool in_vehicle(ecs::Entity e) const {
    const auto* character = ecs::try_get(characters, e);
    // Every state other than the normal one counts as riding; an attacker without a character
    // component does not.
    return character != nullptr && character::state_kind(character->state) != character::kNormalStateKind;
  }
  bool has_no_traps_buff(ecs::Entity e) const {
    const auto* buff = ecs::try_get(buffs, e);
    return buff != nullptr && buff::has_buff(*buff, buff::BuffKind::NoTraps);
  }
  // Without a tag table nothing is trappable, so neither shield lays a trap.
  bool trappable(ecs::Entity e) const { return tag_table != nullptr && tag_table->has_any_tag(e.index, kTrappableTags); }
  bool related(ecs::Entity a, ecs::Entity b) const { return damage::related(relations.relation(a, b)); }

  const ecs::Storage<inventory::InventoryComponent>* inventories;
  const ecs::Storage<character::CharacterComponent>* characters;
  const ecs::Storage<buff::BuffComponent>* buffs;
  const ecs::Storage<TransformComponent>* transforms;
  const tags::Tags* tag_table;
  damage::EntityRelations relations;
};

}  // namespace

void IceShieldSystem::run(ecs::World& world) {
  const TrapView view(world);
  const auto* ids = ecs::try_read<id::IdComponent>(world);
  auto& trapped = world.fetch_mut<traps::TrappedEntities>();
  damage::run_damage_filter<damage::filter_rules("ice_shield")>(
      world, timer_name, pending_, [&](const damage::DamageEvent& hit) {
        const ecs::Entity attacker = hit.from;
        bool triggered = false;
        if (view.carries(hit.to, inventory::item::IceShield)) {
          // The draw stands before the relation test, so each hit on a carrier uses one random
          // number, even from a team mate. Swapping the two would shift the later draws.
          triggered = random::uniform_draw() < kIceShieldChance && !view.related(attacker, hit.to);
        }
        if (!triggered || view.in_vehicle(attacker) || view.has_no_traps_buff(attacker)) return;
        // One trap per entity: an attacker a trap already holds stays in that one.
        if (traps::is_held(world, trapped, attacker)) return;
        // The position is only checked for presence here; lay_trap is given the entity and not the
        // transform.
        const auto* at = ecs::try_get(view.transforms, attacker);
        const auto* id = ecs::try_get(ids, attacker);
        if (at == nullptr || id == nullptr || !view.trappable(attacker)) return;
        // The trap holds the attacker at once, so a second hit by it in the same list stops at the
        // is_held test above.
        entities::lay_trap(world, entities::EntityType::IceTrap, attacker, entities::TrapPlacement::copied);
      });
}

void SpiderShieldSystem::run(ecs::World& world) {
  const TrapView view(world);
  const auto* table = world.try_fetch<id::EntityTable>();
  auto& trapped = world.fetch_mut<traps::TrappedEntities>();
  damage::run_damage_filter<damage::filter_rules("spider_shield")>(
      world, timer_name, pending_, [&](const damage::DamageEvent& hit) {
        const ecs::Entity attacker = hit.from;
        if (!view.carries(hit.to, inventory::item::SpiderShield)) return;
        // Unlike the ice shield, held and related attackers are turned away before the draw and
        // use no random number.
        if (traps::is_held(world, trapped, attacker) || view.related(attacker, hit.to)) return;
        // A draw of 0.14 goes on to the trap, while 0.15 itself already fails.
        if (!(random::uniform_draw() < kSpiderShieldChance)) return;
        if (view.in_vehicle(attacker)) return;
        const auto* at = ecs::try_get(view.transforms, attacker);
        // The id comes from the entity table here, not from the id component; without a table no
        // web trap is laid.
        const auto id = table == nullptr ? std::nullopt : table->id_of(attacker);
        if (at == nullptr || !id) return;
        if (!view.trappable(attacker) || view.has_no_traps_buff(attacker)) return;
        entities::lay_trap(world, entities::EntityType::WebTrap, attacker, entities::TrapPlacement::copied);
      });
}

}  // namespace velmoran::modules::shield
