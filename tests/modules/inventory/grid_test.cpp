#include "modules/inventory/grid.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "utils/uuid.h"

namespace velmoran::modules::inventory {
namespace grid_cases {

ItemStack grid_stack(ItemType kind, std::uint64_t limit, std::uint64_t count,
                   ItemActionKind action = ItemActionKind::none, std::optional<std::string> lock_hash = {}) {
  ItemInfo info;
  info.item_type = kind;
  info.stack = limit;
  info.item_action.kind = action;
  return ItemStack{.item = info, .count = count, .lock_hash = std::move(lock_hash), .source = {}, .uuid = new_uuid_text()};
}

ItemStack logs(std::uint64_t count, std::optional<std::string> lock_hash = {}) {
  return grid_stack(item::Log, 20, count, ItemActionKind::none, std::move(lock_hash));
}

// Slot index -> count of the slots that hold a stack.
std::map<std::size_t, std::uint64_t> counts(const Grid& grid) {
  std::map<std::size_t, std::uint64_t> out;
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    if (grid.slots[i].stack) out[i] = grid.slots[i].stack->count;
  }
  return out;
}

void clean(Grid& grid) {
  grid.is_dirty = false;
  for (Slot& slot : grid.slots) slot.is_dirty = false;
}

TEST(GridAdd, PlacesMergesAndHandsBackTheRest) {
  struct Case {
    const char* name;
    std::map<std::size_t, std::uint64_t> before;  // logs already in the grid
    std::size_t slots;
    std::optional<std::size_t> start;  // add_stack_to_grid_from when set
    std::uint64_t added;
    std::map<std::size_t, std::uint64_t> after;
    std::uint64_t rest;
  };
  const std::vector<Case> cases = {
      {"merge first, then fill from 0", {{3, 15}}, 45, {}, 30, {{0, 20}, {1, 5}, {3, 20}}, 0},
      {"full grid hands all back", {{0, 20}, {1, 20}}, 2, {}, 7, {{0, 20}, {1, 20}}, 7},
      {"partial fit", {{0, 18}}, 2, {}, 25, {{0, 20}, {1, 20}}, 3},
      {"count 0 places nothing", {}, 3, {}, 0, {}, 0},
      {"from an index skips earlier slots", {{0, 5}}, 4, 2, 25, {{0, 5}, {2, 20}, {3, 5}}, 0},
      {"start beyond the last slot", {}, 4, 4, 5, {}, 5},
      {"empty grid", {}, 0, {}, 5, {}, 5},
  };
  for (const Case& c : cases) {
    Grid grid = new_grid(c.slots);
    for (const auto& [index, count] : c.before) grid.slots[index].stack = logs(count);
    clean(grid);
    const auto rest = c.start ? add_stack_to_grid_from(grid, logs(c.added), *c.start) : add_stack_to_grid(grid, logs(c.added));
    EXPECT_EQ(counts(grid), c.after) << c.name;
    EXPECT_EQ(rest ? rest->count : 0, c.rest) << c.name;
    EXPECT_TRUE(grid.is_dirty) << c.name;
  }
}

TEST(GridAdd, FullSlotsOfTheKindAreFlaggedAndOthersKeepTheirOwnIdentity) {
  Grid grid = new_grid(3);
  grid.slots[0].stack = logs(20);
  grid.slots[1].stack = grid_stack(item::Rock, 20, 20);
  grid.slots[2].stack = logs(20);
  clean(grid);
  const auto rest = add_stack_to_grid(grid, logs(4));
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->count, 4u);
  EXPECT_TRUE(grid.slots[0].is_dirty);
  EXPECT_FALSE(grid.slots[1].is_dirty);
  EXPECT_TRUE(grid.slots[2].is_dirty);

  // Merging keeps the receiving stack's identity and owner tag.
  Grid second = new_grid(2);
  second.slots[0].stack = logs(1, "aaaaaaaa");
  const std::string uuid = second.slots[0].stack->uuid;
  EXPECT_FALSE(add_stack_to_grid(second, logs(2, "bbbbbbbb")));
  EXPECT_EQ(second.slots[0].stack->count, 3u);
  EXPECT_EQ(second.slots[0].stack->uuid, uuid);
  EXPECT_EQ(second.slots[0].stack->lock_hash, "aaaaaaaa");
}

TEST(PutItemsIntoInventory, MaterialsTrySlotsTenOnFirstAndRespectOwnerTags) {
  InventoryComponent inventory;
  inventory.grid.slots[3].stack = logs(15);
  EXPECT_FALSE(put_items_into_inventory(inventory, logs(30)));
  EXPECT_EQ(counts(inventory.grid), (std::map<std::size_t, std::uint64_t>{{3, 15}, {10, 20}, {11, 10}}));

  // Slots 10-44 full but for one partial stack of another owner: the first
  // pass fills nothing there, the second merges wherever the kind is.
  InventoryComponent full;
  for (std::size_t i = 10; i < kPlayerGridSlots; ++i) full.grid.slots[i].stack = grid_stack(item::Rock, 20, 20);
  full.grid.slots[44].stack = logs(10, "aaaaaaaa");
  full.grid.slots[2].stack = logs(5);
  EXPECT_FALSE(put_items_into_inventory(full, logs(20)));
  EXPECT_EQ(full.grid.slots[2].stack->count, 20u);
  EXPECT_EQ(full.grid.slots[44].stack->count, 15u);
  EXPECT_EQ(full.grid.slots[44].stack->lock_hash, "aaaaaaaa");

  // With an empty slot left from 10 on, the partial stack of another owner is passed over.
  InventoryComponent gap;
  gap.grid.slots[10].stack = logs(10, "aaaaaaaa");
  EXPECT_FALSE(put_items_into_inventory(gap, logs(5)));
  EXPECT_EQ(gap.grid.slots[10].stack->count, 10u);
  EXPECT_EQ(gap.grid.slots[11].stack->count, 5u);

  // Weapons start at slot 0.
  InventoryComponent armed;
  EXPECT_FALSE(put_items_into_inventory(armed, grid_stack(item::Sword, 1, 1, ItemActionKind::meleeweapon)));
  EXPECT_TRUE(armed.grid.slots[0].stack);
}

TEST(PutItemsIntoInventory, HatsAndShieldsTakeTheirEmptySpecialSlotOneItemAtATime) {
  InventoryComponent inventory;
  inventory.hat_slot.dirty = false;
  const ItemStack hats = grid_stack(item::SpeedHat, 1, 3, ItemActionKind::hat);
  EXPECT_FALSE(put_items_into_inventory(inventory, hats));
  ASSERT_TRUE(inventory.hat_slot.value.stack);
  EXPECT_EQ(inventory.hat_slot.value.stack->count, 1u);
  EXPECT_TRUE(inventory.hat_slot.dirty);
  EXPECT_TRUE(inventory.hat_slot.value.is_dirty);
  EXPECT_EQ(counts(inventory.grid), (std::map<std::size_t, std::uint64_t>{{0, 1}, {1, 1}}));
  EXPECT_EQ(inventory.grid.slots[0].stack->uuid, hats.uuid);
  EXPECT_EQ(inventory.grid.slots[1].stack->uuid, hats.uuid);

  // The hat slot taken: the next hat goes to the grid.
  EXPECT_FALSE(put_items_into_inventory(inventory, grid_stack(item::BushHat, 1, 1, ItemActionKind::hat)));
  EXPECT_EQ(inventory.hat_slot.value.stack->kind(), item::SpeedHat);
  EXPECT_EQ(inventory.grid.slots[2].stack->kind(), item::BushHat);

  EXPECT_FALSE(put_items_into_inventory(inventory, grid_stack(item::SimpleShield, 1, 1, ItemActionKind::shield)));
  EXPECT_EQ(inventory.shield_slot.value.stack->kind(), item::SimpleShield);
}

TEST(ClearAndTakeHalf, ClearResetsShownKindsAndTakeHalfLeavesTheLargerHalf) {
  InventoryComponent inventory;
  inventory.grid.slots[5].stack = logs(3);
  inventory.cursor.value.stack = logs(1);
  inventory.hat_slot.value.stack = grid_stack(item::SpeedHat, 1, 1, ItemActionKind::hat);
  inventory.active_index.value = 5;
  inventory.active_item_type.value = item::Log;
  inventory.active_item_skin_idx.value = 4;
  inventory.active_hat_type = {item::SpeedHat, false, false};
  clear_inventory(inventory);
  EXPECT_TRUE(counts(inventory.grid).empty());
  EXPECT_FALSE(inventory.cursor.value.stack);
  EXPECT_FALSE(inventory.hat_slot.value.stack);
  EXPECT_EQ(inventory.active_index.value, 5u);
  EXPECT_EQ(inventory.active_item_type.value, kNoItem);
  EXPECT_EQ(inventory.active_hat_type.value, kNoItem);
  EXPECT_TRUE(inventory.active_hat_type.dirty && inventory.active_hat_type.is_setted);
  EXPECT_EQ(inventory.active_item_skin_idx.value, 0u);

  struct Case {
    std::optional<std::uint64_t> in_slot;
    std::optional<std::uint64_t> left;
    std::optional<std::uint64_t> taken;
  };
  for (const Case& c : std::vector<Case>{{5, 3, 2}, {4, 2, 2}, {1, {}, 1}, {{}, {}, {}}}) {
    Slot slot;
    if (c.in_slot) slot.stack = logs(*c.in_slot);
    const std::string uuid = slot.stack ? slot.stack->uuid : "";
    const auto taken = take_half_from_slot(slot);
    EXPECT_TRUE(slot.is_dirty);
    EXPECT_EQ(slot.stack ? std::optional(slot.stack->count) : std::nullopt, c.left);
    EXPECT_EQ(taken ? std::optional(taken->count) : std::nullopt, c.taken);
    if (taken) {
      EXPECT_EQ(taken->uuid, uuid);
    }
  }
}

TEST(TakeItemsOfKind, TakesHatThenShieldThenGridStacksInOrderAllOrNothing) {
  // The logs kind stands in for a kind found in special slots too: the
  // count rule does not look at the item's action.
  struct Case {
    const char* name;
    bool hat;     // the hat slot holds 4 logs (counts 1)
    bool shield;  // the shield slot holds 1 log
    std::map<std::size_t, std::uint64_t> before;  // logs in the grid
    std::uint64_t count;
    bool taken;
    bool hat_after, shield_after;
    std::map<std::size_t, std::uint64_t> after;
    bool grid_flagged;
  };
  const std::vector<Case> cases = {
      {"10 of 7 takes nothing", false, false, {{0, 7}}, 10, false, false, false, {{0, 7}}, false},
      {"5 of 7 leaves 2", false, false, {{0, 7}}, 5, true, false, false, {{0, 2}}, true},
      {"3 from hat and 2 in the grid", true, false, {{4, 2}}, 3, true, false, false, {}, true},
      {"a stack of exactly the need is emptied", false, false, {{1, 3}, {6, 5}}, 3, true, false, false, {{6, 5}}, true},
      {"whole stacks, then part of the next", false, false, {{1, 3}, {6, 5}, {9, 5}}, 6, true, false, false,
       {{6, 2}, {9, 5}}, true},
      {"hat alone is enough: the grid is left unflagged", true, true, {{0, 7}}, 1, true, false, true, {{0, 7}}, false},
      {"hat and shield count one each", true, true, {}, 2, true, false, false, {}, false},
      {"hat and shield are not enough for 3", true, true, {}, 3, false, true, true, {}, false},
      {"0 of nothing is taken at once", false, false, {}, 0, true, false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryComponent inventory;
    for (const auto& [index, count] : c.before) inventory.grid.slots[index].stack = logs(count);
    inventory.grid.slots[2].stack = grid_stack(item::Rock, 20, 9);
    if (c.hat) inventory.hat_slot.value.stack = logs(4);
    if (c.shield) inventory.shield_slot.value.stack = logs(1);
    inventory.cursor.value.stack = logs(20);  // never counted
    clean(inventory.grid);
    inventory.hat_slot = {inventory.hat_slot.value, false, false};
    inventory.shield_slot = {inventory.shield_slot.value, false, false};

    EXPECT_EQ(take_items_of_kind(inventory, item::Log, c.count), c.taken);
    std::map<std::size_t, std::uint64_t> after = counts(inventory.grid);
    EXPECT_EQ(after[2], 9u) << "other kinds stay";
    after.erase(2);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(inventory.grid.is_dirty, c.grid_flagged);
    EXPECT_EQ(inventory.hat_slot.value.stack.has_value(), c.hat_after);
    EXPECT_EQ(inventory.shield_slot.value.stack.has_value(), c.shield_after);
    // A special slot emptied is flagged for replication; one left alone is not.
    EXPECT_EQ(inventory.hat_slot.dirty && inventory.hat_slot.value.is_dirty, c.hat && !c.hat_after);
    EXPECT_EQ(inventory.shield_slot.dirty && inventory.shield_slot.value.is_dirty, c.shield && !c.shield_after);
    EXPECT_EQ(inventory.cursor.value.stack->count, 20u);
    for (std::size_t i = 0; i < inventory.grid.slots.size(); ++i) {
      const bool touched = c.before.count(i) != 0 && (!c.after.count(i) || c.after.at(i) != c.before.at(i));
      EXPECT_EQ(inventory.grid.slots[i].is_dirty, touched) << "slot " << i;
    }
  }
}

}  // namespace grid_cases
}  // namespace velmoran::modules::inventory
