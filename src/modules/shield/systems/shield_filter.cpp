/*
 * Runs over the damage list and changes each hit whose target has a shield. For one hit the steps
 * build on each other: find the shield, draw for piercing, apply the armour, wear the shield, then
 * queue an answer computed from the reduced hit. The item kind selects the ShieldRules row, while
 * the item's own action supplies the armour. Answers go to the pending list handed in by the chain
 * runner, not straight into the hit being handled.
 */
#include "modules/shield/systems/shield_filter.h"

#include <algorithm>
#include <utility>

#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/random.h"

namespace velmoran::modules::shield {
namespace {

// Below this a hit's chance to pierce is taken as none, without a draw.
constexpr float kMinPierceChance = 0.001f;

// Null for an item whose action is not a shield. The filter then skips piercing, armour and wear,
// but still applies the mirror or burn rule of the kind.
const inventory::ShieldAction* shield_action(const inventory::ItemInfo& item) {
  return item.item_action.kind == inventory::ItemActionKind::shield
             ? item.item_action.get<inventory::ShieldAction>()
             : nullptr;
}

void apply_armor(damage::DamageEvent& hit, const inventory::ShieldAction& shield) {
  const inventory::Armor& armor = shield.armor;
  const auto custom = armor.custom_resist.find(hit.tag);
  // A resistance listed for the hit's tag replaces the general one, it does not add to it.
  const float resist = custom != armor.custom_resist.end() ? custom->second : armor.resist;
  // The flat part comes off first: damage 50 with absorb 10 and resist 0.25 gives 0.75 * 40 = 30.
  // The floor at zero keeps a hit of 8 from turning into a negative amount.
  hit.damage = (1.0f - resist) * std::max(hit.damage - armor.absorb, 0.0f);
  hit.power = (1.0f - resist) * std::max(hit.power - armor.absorb, 0.0f);
  hit.push = hit.push * shield.push;
}

}  // namespace

void ShieldDamageFilterSystem::run(ecs::World& world) {
  // Must come before the relations below are built on the memo, so that this run is told apart
  // from the one before.
  memo_.next_run();
  // The process-wide database is looked up only when a built-in shield needs it.
  const inventory::ItemsDatabase* database = database_;
  auto* inventories = world.has_storage<inventory::InventoryComponent>()
                          ? &world.write<inventory::InventoryComponent>()
                          : nullptr;
  const auto* built_in = ecs::try_read<damage::BuiltInShieldComponent>(world);
  const auto* table = world.try_fetch<id::EntityTable>();
  auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
  auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
  const damage::EntityRelations relations(world, &memo_);

  damage::run_damage_filter<damage::filter_rules("shield_filter")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>& pending) {
        const ecs::Entity attacker = hit.from;
        const ecs::Entity target = hit.to;

        // The target's shield: the shield slot of an inventory (an empty one
        // is no shield), else a built-in one with an items record.
        inventory::InventoryComponent* inventory = inventories == nullptr ? nullptr : inventories->get_mut(target);
        inventory::ItemType kind = inventory::kNoItem;
        const inventory::ShieldAction* action = nullptr;
        if (inventory != nullptr) {
          const auto& stack = inventory->shield_slot.value.stack;
          // An entity with an inventory is judged by its slot alone: with the slot empty, the hit
          // stays as it is and a built-in shield is not looked up.
          if (!stack) return;
          kind = stack->kind();
          action = shield_action(stack->item);
        } else if (const auto* own = ecs::try_get(built_in, target)) {
          if (database == nullptr) database = &inventory::items_database();
          const inventory::ItemInfo* record = inventory::find_item_info(*database, own->item);
          if (record == nullptr) return;
          // The kind is copied, since the wear step may destroy the stack before the kind is
          // needed for the break messages.
          kind = own->item;
          action = shield_action(*record);
        } else {
          return;
        }
        const ShieldRule& rule = rules_[kind];

        if (action != nullptr) {
          bool pierced = false;
          const float chance = hit.ignore_shield_chance * rule.pierce_factor;
          if (!rule.never_pierced && chance > kMinPierceChance) {
            // The draw happens only for a chance above the limit, so shields that cannot be
            // pierced use up no random number.
            pierced = random::uniform_draw() < chance;
            // Only the notice depends on the table, the queue and both ids; without them the hit
            // still goes through.
            if (pierced && table != nullptr && broadcasts != nullptr) {
              const auto from_id = table->id_of(attacker);
              const auto to_id = table->id_of(target);
              if (from_id && to_id) {
                protos::RPCDamageThroughShield notice;
                notice.from = *from_id;
                notice.to = *to_id;
                broadcasts->push(network::BroadcastToViewers{target}, protos::make_message(std::move(notice)));
              }
            }
          }
          // A pierced hit skips the armour only. It still wears the shield below and can still be
          // mirrored or answered with fire.
          if (!pierced) apply_armor(hit, *action);

          // Wear, for shields in a slot, by unrelated attackers.
          if (inventory != nullptr && !damage::related(relations.relation(attacker, target))) {
            auto& slot = inventory->shield_slot;
            // The slot is marked as changed for each such hit, even when the item has no
            // durability to lose.
            slot.dirty = true;
            slot.is_setted = true;
            slot.value.is_dirty = true;
            auto& stack = slot.value.stack;
            if (stack && stack->item.has_durability) {
              stack->item.durability -= 1;
              // A shield at durability 2 drops to 1 and stays; the next hit takes it to 0 and
              // breaks it.
              if (stack->item.durability < 1) {
                // The shield breaks whether or not its carrier is connected;
                // only a connected one can be told.
                stack.reset();
                if (auto* client = ecs::try_get_mut<network::NetworkComponent>(world, target)) {
                  protos::RPCItemBroken message;
                  message.item_type = kind;
                  client->outgoing.push_back(protos::make_message(std::move(message)));
                }
                // Written for connected and unconnected carriers alike, after the slot has been
                // emptied.
                broken_items.write(inventory::BreakItemEvent{inventory::BrokenSlot::shield(), target, kind});
              }
            }
          }
        }

        // Reached also by the hit that has just broken the shield, because the rule row does not
        // live in the stack. The share is taken after the armour: 30 left at a share of 0.2 sends
        // back 6.
        if (rule.mirrors) {
          damage::DamageEvent answer = damage::answer_to(hit);
          answer.damage = hit.damage * rule.mirror_share;
          pending.push_back(std::move(answer));
        } else if (rule.burns && random::uniform_draw() < rule.fire_chance) {
          damage::DamageEvent answer = damage::answer_to(hit);
          answer.damage = 0.0f;
          // The chance was already drawn above, so the answer itself carries certain fire and no
          // damage.
          answer.fire_chance = 1.0f;
          pending.push_back(std::move(answer));
        }
      });
}

}  // namespace velmoran::modules::shield
