/*
 * Turns the dirty flags on an inventory into messages for the owning client and clears them, so a
 * change goes out once. The run visits entities that have both an inventory and an appearance,
 * leaves early when nothing is flagged, and then queues grid, active slot, hat, shield and cursor
 * messages in that order. The grid step comes first because it tells the active slot step whether
 * the held slot was among those sent. Along the way the active kind and skin fields are refreshed
 * from the slots.
 */
#include "modules/inventory/systems/inventory_replication.h"

#include <cstdint>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/inventory.msg.h"

namespace velmoran::modules::inventory {
namespace {

// The defaults are the encoding of an empty slot, which encode returns as they stand: count 0,
// type -1, durability -1.
struct EncodedSlot {
  std::int32_t count = 0;
  std::int32_t type = -1;
  std::int32_t durability = -1;
};

// A count beyond 32 bits goes out cut to its low 32 bits.
EncodedSlot encode(const Slot& slot) {
  if (!slot.stack) return {};
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.stack->count)),
          static_cast<std::int32_t>(slot.stack->kind()), slot.stack->item.durability};
}

ItemType kind_in(const Slot& slot) { return slot.stack ? slot.stack->kind() : kNoItem; }

// A kind without an entry in weapon_skins gets 0, the same as no item at all, so 0 does not tell
// the two cases apart.
std::uint32_t skin_for(const accounts::AppearanceComponent& appearance, ItemType kind) {
  if (kind == kNoItem) return 0;
  const auto it = appearance.weapon_skins.find(kind);
  return it == appearance.weapon_skins.end() ? 0 : static_cast<std::uint32_t>(it->second);
}

// Calls set only for a different value, so sending the same held item again leaves the field
// untouched.
template <class T>
void store_if_changed(ReplicatedField<T>& field, T value) {
  if (field.value != value) field.set(value);
}

}  // namespace

void InventoryReplicationSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& networks = world.write<network::NetworkComponent>();
    auto& autosaves = world.fetch_mut<ecs::EventChannel<accounts::ResetAutosaveEvent>>();
    // The network record is taken for writing only for a player with
    // something to send: an unchanged inventory costs four flag tests.
    ecs::join(world.entities(), world.write<InventoryComponent>(),
              std::as_const(world.read<accounts::AppearanceComponent>()))
        .each([&](ecs::Entity entity, InventoryComponent& inventory, const accounts::AppearanceComponent& appearance) {
          Grid& grid = inventory.grid;
          // This flag gates the slot flags: a slot marked dirty while the grid is not flagged is
          // passed over here and keeps its mark, so code that changes a slot has to set both.
          const bool grid_changed = grid.is_dirty;
          const bool slots_changed = inventory.hat_slot.dirty || inventory.shield_slot.dirty || inventory.cursor.dirty;
          if (!grid_changed && !slots_changed && !inventory.active_index.dirty) return;
          // Without a network record the flags stay set, so the changes are still pending at the
          // next run.
          if (!networks.contains(entity)) return;
          network::NetworkComponent& network = *networks.get_mut(entity);
          // A change of items, the cursor included, writes the event; selecting another slot alone
          // does not.
          if (grid_changed || slots_changed) autosaves.write(accounts::ResetAutosaveEvent{entity});

          const std::uint64_t active = inventory.active_index.value;
          bool active_sent = false;
          if (grid_changed) {
            protos::ReplicateInventory message;
            for (std::size_t i = 0; i < grid.slots.size(); ++i) {
              Slot& slot = grid.slots[i];
              if (!slot.is_dirty) continue;
              const EncodedSlot encoded = encode(slot);
              // The four lists grow together, so entry n of each describes the same slot: with
              // slots 2 and 7 dirty, index is {2, 7} and count[1] belongs to slot 7.
              message.index.push_back(static_cast<std::int32_t>(i));
              message.count.push_back(encoded.count);
              message.type.push_back(encoded.type);
              message.durability.push_back(encoded.durability);
              slot.is_dirty = false;
              if (i == active) active_sent = true;
            }
            grid.is_dirty = false;
            network::queue_message(network, std::move(message));
          }

          // Also entered when the selection stayed but the contents of the active slot changed:
          // with slot 3 active and sent above, kind and skin are worked out again and the index is
          // repeated.
          if (active_sent || inventory.active_index.dirty) {
            // Any value may have been selected: an index beyond the grid shows no item.
            const ItemType kind = active < grid.slots.size() ? kind_in(grid.slots[active]) : kNoItem;
            store_if_changed(inventory.active_item_type, kind);
            store_if_changed(inventory.active_item_skin_idx, skin_for(appearance, kind));
            protos::ReplicateInventoryActiveSlot message;
            message.index = static_cast<std::int32_t>(static_cast<std::uint32_t>(active));
            network::queue_message(network, std::move(message));
            inventory.active_index.dirty = false;
          }

          if (inventory.hat_slot.dirty) {
            const ItemType kind = kind_in(inventory.hat_slot.value);
            // Set on each flagged hat change, even to an equal kind, unlike the shield fields
            // below.
            inventory.active_hat_type.set(kind);
            protos::ReplicateInventoryHatSlot message;
            message.type = kind == kNoItem ? -1 : static_cast<std::int32_t>(kind);
            network::queue_message(network, std::move(message));
            inventory.hat_slot.dirty = false;
          }

          if (inventory.shield_slot.dirty) {
            const Slot& shield = inventory.shield_slot.value;
            const ItemType kind = kind_in(shield);
            store_if_changed(inventory.active_shield_type, kind);
            store_if_changed(inventory.active_shield_skin_idx, skin_for(appearance, kind));
            protos::ReplicateInventoryShieldSlot message;
            message.type = kind == kNoItem ? -1 : static_cast<std::int32_t>(kind);
            message.durability = shield.stack ? shield.stack->item.durability : -1;
            network::queue_message(network, std::move(message));
            inventory.shield_slot.dirty = false;
          }

          if (inventory.cursor.dirty) {
            const EncodedSlot encoded = encode(inventory.cursor.value);
            protos::ReplicateInventoryCursor message;
            message.count = encoded.count;
            message.type = encoded.type;
            message.durability = encoded.durability;
            network::queue_message(network, std::move(message));
            inventory.cursor.dirty = false;
          }
        });
  });
}

}  // namespace velmoran::modules::inventory
