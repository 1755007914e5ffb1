#pragma once
// Takes the first repair request of each client in a tick; a slot_index above
// 99 is dropped without an answer. A slot_index below the grid's size names
// that grid slot, any other up to 99 the shield slot. The taken request is
// tested here, the first failure answered (flag false): an empty slot 5, an
// item that cannot be repaired (no durability, or a full durability of 0 or
// less) 6, durability above 90 % of the full one, or a repair of the same
// stack still waiting for the account store's answer, 4, a repair price of 0
// or less 2. A request that passes waits with its price: the item's repair
// price times (1 - durability / full durability), cut to a whole number, at
// least 1.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/crafting/components.h"
#include "modules/crafting/pipeline.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/network/protos/repair.msg.h"

namespace velmoran::modules::crafting {

// Refusal reasons the end of the pipeline answers with too.
inline constexpr std::uint32_t kRepairRefusedEmptySlot = 5;
inline constexpr std::uint32_t kRepairRefusedNotRepairable = 6;

// The slot a repair request names: a grid slot, or the shield slot.
inventory::Slot& repair_slot(inventory::InventoryComponent& inventory, std::uint32_t slot_index);
const inventory::Slot& repair_slot(const inventory::InventoryComponent& inventory, std::uint32_t slot_index);

// The reason a slot's item cannot be repaired, or its price.
struct RepairQuote {
  std::uint32_t refusal = 0;  // used when `price` is none
  std::optional<std::int32_t> price;
};
RepairQuote quote_repair(const inventory::Slot& slot, const inventory::ItemsDatabase& database);

class RepairSystemNetworkInput {
 public:
  static constexpr std::string_view name = "repair_input";
  static constexpr std::string_view timer_name = "RepairSystemNetworkInput";
  static constexpr std::uint32_t kMaxSlotIndex = 99;
  using Reads = ecs::Types<inventory::InventoryComponent>;
  using Writes = ecs::Types<network::NetworkComponent, RepairItemsComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  RepairSystemNetworkInput() = default;
  explicit RepairSystemNetworkInput(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

protos::RepairResponse repair_answer(std::int32_t id, bool flag, std::uint32_t reason);

}  // namespace velmoran::modules::crafting
