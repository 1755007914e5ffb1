#pragma once
// Item records and inventories for the character tests.
#include <cstdint>
#include <utility>

#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::character::testing {

inline inventory::ItemInfo record(inventory::ItemType kind, inventory::ItemActionKind action,
                                  inventory::ItemAction::Settings settings = {}, std::int32_t durability = -1) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 100;
  info.weight = 1.0f;
  info.durability = durability;
  info.has_durability = durability >= 0;
  info.item_action = inventory::ItemAction(action, std::move(settings));
  return info;
}

inline inventory::ItemInfo hat(inventory::ItemType kind) { return record(kind, inventory::ItemActionKind::hat); }

inline inventory::ItemInfo shield(inventory::ItemType kind, float weight) {
  inventory::ItemInfo info = record(kind, inventory::ItemActionKind::shield, inventory::ShieldAction{});
  info.weight = weight;
  return info;
}

inline inventory::ItemInfo melee(inventory::ItemType kind, double pre, double post, std::int32_t durability = -1,
                                 inventory::HandType hand = inventory::HandType::onehanded) {
  inventory::MeleeWeaponAction action;
  action.pre_timeout = pre;
  action.post_timeout = post;
  action.hand_type = hand;
  return record(kind, inventory::ItemActionKind::meleeweapon, action, durability);
}

inline inventory::ItemInfo plain(inventory::ItemType kind) { return record(kind, inventory::ItemActionKind::none); }

inline void put(inventory::InventoryComponent& inventory, std::size_t slot, const inventory::ItemInfo& info,
                std::uint64_t count = 1) {
  inventory.grid.slots[slot].stack = inventory::make_item_stack(info, count);
}

inline void wear_hat(inventory::InventoryComponent& inventory, inventory::ItemType kind) {
  inventory.hat_slot.value.stack = inventory::make_item_stack(hat(kind), 1);
}

}  // namespace velmoran::modules::character::testing
