#include "modules/crafting/systems/repair_input.h"

#include <algorithm>
#include <limits>

#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/crafting/systems/request_intake.h"
#include "modules/crafting/transaction_records.h"

namespace velmoran::modules::crafting {
namespace {

constexpr std::uint32_t kHardlyWorn = 4;
constexpr std::uint32_t kNoPrice = 2;

}  // namespace

protos::RepairResponse repair_answer(std::int32_t id, bool flag, std::uint32_t reason) {
  protos::RepairResponse out;
  out.id = id;
  out.flag = flag;
  out.reason = reason;
  return out;
}

inventory::Slot& repair_slot(inventory::InventoryComponent& inventory, std::uint32_t slot_index) {
  if (slot_index < inventory.grid.slots.size()) return inventory.grid.slots[slot_index];
  return inventory.shield_slot.value;
}

const inventory::Slot& repair_slot(const inventory::InventoryComponent& inventory, std::uint32_t slot_index) {
  if (slot_index < inventory.grid.slots.size()) return inventory.grid.slots[slot_index];
  return inventory.shield_slot.value;
}

RepairQuote quote_repair(const inventory::Slot& slot, const inventory::ItemsDatabase& database) {
  if (!slot.stack) return {kRepairRefusedEmptySlot, std::nullopt};
  const inventory::ItemInfo* record = inventory::find_item_info(database, slot.stack->kind());
  // A full durability of 0 would divide by zero below: such an item is not repairable.
  if (record == nullptr || !record->has_durability || record->durability <= 0) return {kRepairRefusedNotRepairable, std::nullopt};
  const std::int64_t full = record->durability;
  const std::int64_t left = std::clamp<std::int64_t>(slot.stack->item.durability, 0, full);
  if (left * 10 > full * 9) return {kHardlyWorn, std::nullopt};
  if (record->repair_price <= 0) return {kNoPrice, std::nullopt};
  // price x (1 - left / full), cut to a whole number, in whole numbers so that
  // no rounding of the fraction takes a coin off.
  const std::int64_t price = std::int64_t{record->repair_price} * (full - left) / full;
  return {0, static_cast<std::int32_t>(std::max<std::int64_t>(price, 1))};
}

void RepairSystemNetworkInput::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
    take_requests<protos::InputRepairRequest, RepairItemsComponent>(
        world, 1,
        [&](ecs::Entity player, network::NetworkComponent& network, const RepairItemsComponent& repairs,
            const protos::InputRepairRequest& m) -> std::optional<RepairItemsRequest> {
          if (m.slot_index > kMaxSlotIndex) return std::nullopt;
          const auto* inventory = inventories == nullptr ? nullptr : inventories->get(player);
          if (inventory == nullptr) return std::nullopt;
          const inventory::Slot& slot = repair_slot(*inventory, m.slot_index);
          RepairQuote quote = quote_repair(slot, database);
          // A repair of this stack is being paid for (a repeated click): the
          // item counts as mended already, so it is neither quoted nor charged again.
          if (quote.price && std::ranges::find(repairs.in_flight, item_key(slot.stack->uuid)) != repairs.in_flight.end()) {
            quote = {kHardlyWorn, std::nullopt};
          }
          if (!quote.price) {
            network::queue_message(network, repair_answer(m.id, false, quote.refusal));
            return std::nullopt;
          }
          return RepairItemsRequest{m.id, m.slot_index, *quote.price};
        });
  });
}

}  // namespace velmoran::modules::crafting
