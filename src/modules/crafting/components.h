#pragma once
// Crafting, repair and shop: the players' pending requests and the repair and
// smelting stations.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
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

// A request to repair the item in one inventory slot. The input stage fills
// in the price once the item has passed its tests.
struct RepairItemsRequest {
  std::int32_t id = 0;
  std::uint32_t slot_index = 0;  // a grid slot, or from the grid's size up to 99 the shield slot
  std::int32_t price = 0;        // coins, at least 1
};

// A player's pending repair requests; nothing pending by default.
struct RepairItemsComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<RepairItemsRequest> requests;
  // The stacks (their uuid keys, see item_key) whose repair has been sent to
  // the account store and not answered yet: a second repair of one waits.
  std::vector<std::uint64_t> in_flight;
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

// An item kind and a number of items: one line of a building's price or a
// recipe's ingredients.
struct ItemAmount {
  inventory::ItemType item = inventory::kNoItem;
  std::int64_t count = 0;
};
using ItemAmounts = std::vector<ItemAmount>;

// What the craft checks compare for one craftable kind.
struct Recipe {
  ItemAmounts items;                 // the ingredients of one craft
  std::uint64_t count = 1;           // items one craft makes
  std::int32_t level = 0;            // lowest player level that may craft it
  bool unlock = false;               // true: only for accounts that unlocked it
  std::optional<std::string> event;  // the game event it is bound to
};

// World resource: the recipes of the "craft" section by the kind they make.
struct Recipes {
  std::unordered_map<inventory::ItemType, Recipe> recipes;
};

// What the shop checks compare for one kind on sale.
struct Product {
  std::int64_t price = 0;            // coins per item
  bool unlock = false;
  std::optional<std::string> event;
};

// World resource: the products of the "shop" section by kind.
struct Products {
  std::unordered_map<inventory::ItemType, Product> products;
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
