#pragma once
// The player inventory (grid of slots, cursor, hat and shield slots, and the
// kinds and skins the client shows) and the item platform's record. The grid
// and slots also serve chests and bags.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/dropset/components.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/item_stack.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::inventory {

struct Slot {
  std::optional<ItemStack> stack;  // empty slot: none
  bool is_dirty = false;           // touched; to be sent to the client
};

struct Grid {
  std::vector<Slot> slots;
  std::uint64_t active = 0;  // kept with the grid and saved; the grid operations leave it alone
  bool is_dirty = false;
};

// A grid of `size` empty slots, each and the grid flagged, `active` 0.
inline Grid new_grid(std::size_t size) {
  return Grid{.slots = std::vector<Slot>(size, Slot{std::nullopt, true}), .active = 0, .is_dirty = true};
}

inline constexpr std::size_t kPlayerGridSlots = 45;

// The default value is a new player's inventory: 45 empty slots (each and the
// grid flagged), nothing on the cursor or in the hat and shield slots, no
// active kinds (345) and skins 0; the replicated fields start set and clean,
// so a new player's inventory goes out whole when the client first sees it.
// Only players carry it, so it is stored sparse.
struct InventoryComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  Grid grid = new_grid(kPlayerGridSlots);
  ReplicatedField<std::uint64_t> active_index{0, true, false};
  ReplicatedField<Slot> cursor{{}, true, false};
  ReplicatedField<Slot> hat_slot{{}, true, false};
  ReplicatedField<Slot> shield_slot{{}, true, false};
  ReplicatedField<ItemType> active_hat_type{kNoItem, true, false};
  ReplicatedField<ItemType> active_item_type{kNoItem, true, false};
  ReplicatedField<std::uint32_t> active_item_skin_idx{0, true, false};
  ReplicatedField<ItemType> active_shield_type{kNoItem, true, false};
  ReplicatedField<std::uint32_t> active_shield_skin_idx{0, true, false};
};

// What the player prefab inserts.
inline InventoryComponent new_player_inventory() { return InventoryComponent{}; }

// Items given to a player: the receiver takes them into its inventory; what
// does not fit is dropped at its position (`drop_overflow`) or discarded.
// `reason` is the giver's label ("deserialize", "craft", "shop", ...).
struct InventoryAddEvent {
  ItemStack stack;
  std::string reason;
  ecs::Entity entity;
  bool drop_overflow = false;
};

// Where a worn-out item was taken from: a grid slot or the shield slot.
struct BrokenSlot {
  bool is_shield = false;
  std::uint64_t grid_index = 0;  // used when not the shield slot

  static BrokenSlot grid(std::uint64_t index) { return {false, index}; }
  static BrokenSlot shield() { return {true, 0}; }
};

// A stack worn out in a player's hands or shield slot; the writer has already
// taken it out of its place. The break handler refills the place from the grid.
struct BreakItemEvent {
  BrokenSlot broken_slot;
  ecs::Entity entity;
  ItemType item_type = kNoItem;
};

// A map object that keeps offering one item from weighted drop sets. Only
// `chance` and `items` of its sets are used.
struct ItemPlatformComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<dropset::DropSet> sets;
  ReplicatedField<float> progress{0.0f, true, false};  // 0 to 1 while the countdown runs
  std::optional<ecs::Entity> item;   // the item entity currently placed
  double timeout = 0.0;              // seconds of the countdown
  double timer = 0.0;                // countdown left, in passes
  std::uint8_t state = 0;            // 0 ready to place, 1 holding an item, 2 counting down
};

}  // namespace velmoran::modules::inventory
