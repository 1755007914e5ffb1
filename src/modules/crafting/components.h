#pragma once
// Crafting, repair and shop: the players' pending requests and the repair and
// smelting stations.
#include <cstdint>
#include <vector>

#include "core/ecs/component.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::crafting {

// A craft request taken from the client and not answered yet.
struct CraftRequest {
  std::int32_t id = 0;  // the client's number, echoed in the answer
  inventory::ItemType item_type = inventory::kNoItem;
  std::uint32_t count = 0;
};

// A player's pending craft requests; nothing pending by default.
struct CraftComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<CraftRequest> requests;
};

// A request to repair the item in one inventory slot.
struct RepairItemsRequest {
  std::int32_t id = 0;
  std::uint32_t slot_index = 0;  // a grid slot, or from the grid's size up to 99 the one slot outside it
};

// A player's pending repair requests; nothing pending by default.
struct RepairItemsComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<RepairItemsRequest> requests;
};

// A request to buy items.
struct ShopRequest {
  std::int32_t id = 0;
  inventory::ItemType item_type = inventory::kNoItem;
  std::uint32_t count = 0;
};

// A player's pending shop requests; nothing pending by default.
struct ShopComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<ShopRequest> requests;
};

// A repair box: every `timeout` seconds it repairs the items it holds by
// `speed` percent of their full durability.
struct RepairComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  double timer = 0.0;    // seconds to the next repair step
  double timeout = 0.0;  // seconds between repair steps
  std::int32_t speed = 0;
};

// Every `source_count` items of `source` smelt into `target_count` items of
// `target`; a run lasts `timeout` seconds.
struct SmelterRecipe {
  inventory::ItemType source = inventory::kNoItem;
  std::uint64_t source_count = 0;
  inventory::ItemType target = inventory::kNoItem;
  std::uint64_t target_count = 0;
  float timeout = 0.0f;
};

// A smelter: its recipes and the state of the current run. The replicated
// fields start at their value, set and clean.
struct SmelterComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<SmelterRecipe> map;
  ReplicatedField<float> timeout{0.0f, true, false};              // seconds left of the run
  ReplicatedField<float> current_max_timeout{0.0f, true, false};  // length of the run
  std::uint32_t contents_key = 0;  // fingerprint of the slot contents; a change restarts the work
  ReplicatedField<bool> is_processing{false, true, false};
  ReplicatedField<bool> is_empty{false, true, false};
};

}  // namespace velmoran::modules::crafting
