#include "modules/inventory/systems/inventory_replication.h"

#include <gtest/gtest.h>

#include <vector>

#include "modules/inventory/grid.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/inventory/systems/inventory_world.h"

namespace velmoran::modules::inventory {
namespace inventory_replication_cases {

using testing::clean;
using testing::InventoryWorld;
using testing::stack;

std::vector<protos::MessageType> sent_types(network::NetworkComponent& network) {
  std::vector<protos::MessageType> out;
  for (const auto& m : network.outgoing) out.push_back(m.type);
  network.outgoing.clear();
  return out;
}

template <class T>
const T* sent(const network::NetworkComponent& network) {
  for (const auto& m : network.outgoing) {
    if (const T* typed = m.as<T>()) return typed;
  }
  return nullptr;
}

using protos::MessageType;
constexpr MessageType kGrid = protos::ReplicateInventory::kMessageType;
constexpr MessageType kActive = protos::ReplicateInventoryActiveSlot::kMessageType;
constexpr MessageType kHat = protos::ReplicateInventoryHatSlot::kMessageType;
constexpr MessageType kShield = protos::ReplicateInventoryShieldSlot::kMessageType;
constexpr MessageType kCursor = protos::ReplicateInventoryCursor::kMessageType;

TEST(InventoryReplication, ANewInventoryGoesOutWholeOnceThenNothing) {
  InventoryWorld w;
  InventoryReplicationSystem system;
  const auto p = w.player();
  w.inventory(p) = new_player_inventory();
  system.run(w.world);
  const auto* grid = sent<protos::ReplicateInventory>(w.network(p));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->index.size(), 45u);
  EXPECT_EQ(grid->index.back(), 44);
  EXPECT_EQ(grid->type[0], -1);
  EXPECT_EQ(sent_types(w.network(p)), (std::vector{kGrid, kActive}));
  EXPECT_EQ(w.autosave_resets(), 1u);

  system.run(w.world);
  EXPECT_TRUE(w.network(p).outgoing.empty());
  EXPECT_EQ(w.autosave_resets(), 0u);
}

TEST(InventoryReplication, SendsOnlyTheChangedSlotsWithTheirEncoding) {
  InventoryWorld w;
  InventoryReplicationSystem system;
  const auto p = w.player();
  InventoryComponent& inv = w.inventory(p);
  inv.active_index.value = 9;
  inv.grid.slots[5].stack = stack(item::Sword, 1);
  inv.grid.slots[7].stack = stack(item::Log, (std::uint64_t{1} << 32) + 7);  // beyond 32 bits
  inv.grid.is_dirty = true;
  inv.grid.slots[3].is_dirty = true;  // emptied
  inv.grid.slots[5].is_dirty = true;
  inv.grid.slots[7].is_dirty = true;
  system.run(w.world);
  const auto* grid = sent<protos::ReplicateInventory>(w.network(p));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->index, (std::vector<std::int32_t>{3, 5, 7}));
  EXPECT_EQ(grid->count, (std::vector<std::int32_t>{0, 1, 7}));
  EXPECT_EQ(grid->type, (std::vector<std::int32_t>{-1, item::Sword, item::Log}));
  EXPECT_EQ(grid->durability, (std::vector<std::int32_t>{-1, 50, -1}));
  // The active slot 9 was not among them and its index did not change.
  EXPECT_EQ(sent_types(w.network(p)), (std::vector{kGrid}));
  EXPECT_FALSE(inv.grid.is_dirty || inv.grid.slots[5].is_dirty);
}

TEST(InventoryReplication, TheActiveSlotFollowsItsStackAndItsIndex) {
  struct Case {
    const char* name;
    std::uint64_t active;
    bool slot_changed;
    bool index_changed;
    std::vector<MessageType> messages;
    ItemType shown;
    std::uint32_t skin;
    std::int32_t index_sent;
  };
  const std::vector<Case> cases = {
      {"stack in the active slot changed", 2, true, false, {kGrid, kActive}, item::Sword, 7, 2},
      {"index changed", 2, false, true, {kActive}, item::Sword, 7, 2},
      {"index beyond the grid", 45, false, true, {kActive}, kNoItem, 0, 45},
      {"huge index is cut to 32 bits", (std::uint64_t{1} << 32) + 3, false, true, {kActive}, kNoItem, 0, 3},
  };
  for (const Case& c : cases) {
    InventoryWorld w;
    InventoryReplicationSystem system;
    const auto p = w.player();
    w.world.get_mut<accounts::AppearanceComponent>(p)->weapon_skins[item::Sword] = 7;
    InventoryComponent& inv = w.inventory(p);
    inv.grid.slots[2].stack = stack(item::Sword, 1);
    inv.active_index.value = c.active;
    if (c.slot_changed) {
      inv.grid.is_dirty = true;
      inv.grid.slots[2].is_dirty = true;
    }
    if (c.index_changed) inv.active_index.dirty = true;
    inv.active_item_type.dirty = false;
    system.run(w.world);
    const auto* active = sent<protos::ReplicateInventoryActiveSlot>(w.network(p));
    ASSERT_NE(active, nullptr) << c.name;
    EXPECT_EQ(active->index, c.index_sent) << c.name;
    EXPECT_EQ(sent_types(w.network(p)), c.messages) << c.name;
    EXPECT_EQ(inv.active_item_type.value, c.shown) << c.name;
    EXPECT_EQ(inv.active_item_skin_idx.value, c.skin) << c.name;
    EXPECT_EQ(inv.active_item_type.dirty, c.shown != kNoItem) << c.name;  // it started as no item
    EXPECT_FALSE(inv.active_index.dirty) << c.name;
    // A change of the active index alone does not restart the auto-save.
    EXPECT_EQ(w.autosave_resets(), c.slot_changed ? 1u : 0u) << c.name;
  }
}

TEST(InventoryReplication, HatShieldAndCursor) {
  InventoryWorld w;
  InventoryReplicationSystem system;
  const auto p = w.player();
  w.world.get_mut<accounts::AppearanceComponent>(p)->weapon_skins[item::SimpleShield] = 4;
  InventoryComponent& inv = w.inventory(p);
  inv.hat_slot.value.stack = stack(item::SpeedHat, 1);
  inv.hat_slot.dirty = true;
  inv.shield_slot.value.stack = stack(item::SimpleShield, 1);
  inv.shield_slot.dirty = true;
  inv.cursor.value.stack = stack(item::Log, 12);
  inv.cursor.dirty = true;
  system.run(w.world);
  const auto& network = w.network(p);
  ASSERT_NE(sent<protos::ReplicateInventoryHatSlot>(network), nullptr);
  EXPECT_EQ(sent<protos::ReplicateInventoryHatSlot>(network)->type, item::SpeedHat);
  EXPECT_EQ(sent<protos::ReplicateInventoryShieldSlot>(network)->type, item::SimpleShield);
  EXPECT_EQ(sent<protos::ReplicateInventoryShieldSlot>(network)->durability, 200);
  EXPECT_EQ(sent<protos::ReplicateInventoryCursor>(network)->count, 12);
  EXPECT_EQ(sent_types(w.network(p)), (std::vector{kHat, kShield, kCursor}));
  EXPECT_EQ(inv.active_hat_type.value, item::SpeedHat);
  EXPECT_EQ(inv.active_shield_type.value, item::SimpleShield);
  EXPECT_EQ(inv.active_shield_skin_idx.value, 4u);
  EXPECT_EQ(w.autosave_resets(), 1u);

  // The same hat again still raises the shown kind's flags; an empty shield
  // and cursor go out as -1.
  inv.active_hat_type.dirty = false;
  inv.hat_slot.dirty = true;
  inv.shield_slot.value.stack.reset();
  inv.shield_slot.dirty = true;
  inv.cursor.value.stack.reset();
  inv.cursor.dirty = true;
  system.run(w.world);
  EXPECT_TRUE(inv.active_hat_type.dirty);
  EXPECT_EQ(sent<protos::ReplicateInventoryShieldSlot>(w.network(p))->type, -1);
  EXPECT_EQ(sent<protos::ReplicateInventoryShieldSlot>(w.network(p))->durability, -1);
  EXPECT_EQ(sent<protos::ReplicateInventoryCursor>(w.network(p))->type, -1);
  EXPECT_EQ(inv.active_shield_type.value, kNoItem);
  EXPECT_EQ(inv.active_shield_skin_idx.value, 0u);
}

TEST(InventoryReplication, APlayerWithoutAppearanceGetsNothing) {
  InventoryWorld w;
  InventoryReplicationSystem system;
  const auto p = w.player();
  w.world.remove<accounts::AppearanceComponent>(p);
  w.inventory(p) = new_player_inventory();
  system.run(w.world);
  EXPECT_TRUE(w.network(p).outgoing.empty());
  EXPECT_TRUE(w.inventory(p).grid.is_dirty);  // left for a later pass
}

}  // namespace inventory_replication_cases
}  // namespace velmoran::modules::inventory
