#include "modules/inventory/systems/inventory_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "modules/network/protos/inventory.msg.h"
#include "modules/inventory/systems/inventory_world.h"

namespace velmoran::modules::inventory {
namespace inventory_input_cases {

using testing::clean;
using testing::InventoryWorld;
using testing::stack;

protos::InputSwapItemAndCursor swap(std::int32_t index, bool half = false) {
  protos::InputSwapItemAndCursor m;
  m.index = index;
  m.half = half;
  return m;
}
protos::InputSelectInventoryMessage select(std::int32_t index) {
  protos::InputSelectInventoryMessage m;
  m.index = index;
  return m;
}

std::optional<std::uint64_t> count_in(const Slot& slot) {
  return slot.stack ? std::optional(slot.stack->count) : std::nullopt;
}

TEST(InventoryInputSelect, RaisesTheFlagsOnlyWhenTheIndexChanges) {
  InventoryWorld w;
  InventoryInputSystem system(0.0f, 0.0f);
  const auto p = w.player();
  w.receive(p, select(7));
  system.run(w.world);
  EXPECT_EQ(w.inventory(p).active_index.value, 7u);
  EXPECT_TRUE(w.inventory(p).active_index.dirty && w.inventory(p).active_index.is_setted);

  w.inventory(p).active_index.dirty = false;
  system.run(w.world);  // the same select again
  EXPECT_FALSE(w.inventory(p).active_index.dirty);

  w.network(p).received.clear();
  w.receive(p, select(-1));  // stored as it comes, widened with its sign
  system.run(w.world);
  EXPECT_EQ(w.inventory(p).active_index.value, std::uint64_t(-1));
}

TEST(InventoryInputSwap, RefusesBadIndicesAndStacksThePlayerMayNotUse) {
  struct Case {
    const char* name;
    std::int32_t index;
    std::optional<std::string> cursor_owner;  // the cursor holds 5 wood bound to this user
    std::optional<std::string> player;        // the player's user id
    bool moved;
  };
  const std::vector<Case> cases = {
      {"in range", 3, std::nullopt, std::nullopt, true},
      {"index -1", -1, std::nullopt, std::nullopt, false},
      {"index equal to the slot count", 45, std::nullopt, std::nullopt, false},
      {"own bound stack", 3, "alice", "alice", true},
      {"stack bound to another user", 3, "alice", "bob", false},
      {"bound stack, player without user id", 3, "alice", std::nullopt, false},
  };
  for (const Case& c : cases) {
    InventoryWorld w;
    InventoryInputSystem system(0.0f, 0.0f);
    const auto p = w.player({}, c.player);
    w.inventory(p).cursor.value.stack =
        stack(item::Log, 5, c.cursor_owner ? std::optional(owner_tag(*c.cursor_owner)) : std::nullopt);
    w.receive(p, swap(c.index));
    system.run(w.world);
    const InventoryComponent& inv = w.inventory(p);
    EXPECT_EQ(inv.cursor.value.stack.has_value(), !c.moved) << c.name;
    EXPECT_EQ(inv.grid.is_dirty, c.moved) << c.name;
    EXPECT_EQ(inv.cursor.dirty, c.moved) << c.name;
    if (c.moved) { EXPECT_EQ(count_in(inv.grid.slots[3]), 5u) << c.name; }
  }
}

TEST(InventoryInputSwap, TakingOutOfTheOwnGridIsNeverRefused) {
  InventoryWorld w;
  InventoryInputSystem system(0.0f, 0.0f);
  const auto p = w.player();  // no user id
  w.inventory(p).grid.slots[2].stack = stack(item::Log, 5, owner_tag("alice"));
  w.receive(p, swap(2, true));
  system.run(w.world);
  EXPECT_EQ(count_in(w.inventory(p).grid.slots[2]), 3u);
  EXPECT_EQ(count_in(w.inventory(p).cursor.value), 2u);
}

TEST(InventoryInputSpecialSlots, PutOnTakeOffAndRefuse) {
  struct Case {
    const char* name;
    bool shield_request;
    std::optional<ItemType> cursor;
    std::optional<ItemType> worn;
    bool bound_to_other;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"hat onto an empty head", false, item::SpeedHat, std::nullopt, false, true},
      {"hat exchanges with the worn hat", false, item::SpeedHat, item::SpeedHat, false, true},
      {"take the hat off", false, std::nullopt, item::SpeedHat, false, true},
      {"nothing on either side", false, std::nullopt, std::nullopt, false, false},
      {"a sword is no hat", false, item::Sword, std::nullopt, false, false},
      {"a shield is no hat", false, item::SimpleShield, std::nullopt, false, false},
      {"someone else's hat", false, item::SpeedHat, std::nullopt, true, false},
      {"shield onto an empty slot", true, item::SimpleShield, std::nullopt, false, true},
      {"a hat is no shield", true, item::SpeedHat, std::nullopt, false, false},
      {"take the shield off", true, std::nullopt, item::SimpleShield, false, true},
  };
  for (const Case& c : cases) {
    InventoryWorld w;
    InventoryInputSystem system(0.0f, 0.0f);
    const auto p = w.player({}, "bob");
    InventoryComponent& inv = w.inventory(p);
    ReplicatedField<Slot>& special = c.shield_request ? inv.shield_slot : inv.hat_slot;
    if (c.cursor) {
      inv.cursor.value.stack =
          stack(*c.cursor, 1, c.bound_to_other ? std::optional(owner_tag("alice")) : std::nullopt);
    }
    if (c.worn) special.value.stack = stack(*c.worn, 1);
    const std::string cursor_uuid = inv.cursor.value.stack ? inv.cursor.value.stack->uuid : "";
    const std::string worn_uuid = special.value.stack ? special.value.stack->uuid : "";
    if (c.shield_request) {
      w.receive(p, protos::InputSwapShieldAndCursor{});
    } else {
      w.receive(p, protos::InputSwapHatAndCursor{});
    }
    system.run(w.world);
    const std::string cursor_after = inv.cursor.value.stack ? inv.cursor.value.stack->uuid : "";
    const std::string worn_after = special.value.stack ? special.value.stack->uuid : "";
    if (c.moved) {
      EXPECT_EQ(cursor_after, worn_uuid) << c.name;
      EXPECT_EQ(worn_after, cursor_uuid) << c.name;
    } else {
      EXPECT_EQ(cursor_after, cursor_uuid) << c.name;
      EXPECT_EQ(worn_after, worn_uuid) << c.name;
    }
    EXPECT_EQ(special.dirty && special.is_setted && special.value.is_dirty, c.moved) << c.name;
    EXPECT_EQ(inv.cursor.dirty && inv.cursor.value.is_dirty, c.moved) << c.name;
  }
}

TEST(InventoryInputDrop, DropsFromTheCursorAndTheActiveSlot) {
  InventoryWorld w;
  InventoryInputSystem system(2.0f, 0.0f);
  const auto p = w.player({3.0f, 4.0f});
  w.world.write<TransformComponent>().get_mut(p)->rotation.set(static_cast<float>(M_PI / 2));
  InventoryComponent& inv = w.inventory(p);
  inv.cursor.value.stack = stack(item::Log, 30);
  inv.grid.slots[4].stack = stack(item::Rock, 80);
  inv.active_index.value = 4;
  w.receive(p, protos::InputDropFromCursor{});
  w.receive(p, protos::InputDropCurrentItem{});
  system.run(w.world);

  const auto from_cursor = w.drops();
  ASSERT_EQ(from_cursor.size(), 1u);
  EXPECT_EQ(from_cursor[0].stack.count, 30u);
  EXPECT_EQ(from_cursor[0].entity, p);
  EXPECT_FLOAT_EQ(from_cursor[0].position.x, 3.0f);
  EXPECT_FLOAT_EQ(from_cursor[0].position.y, 4.0f);
  EXPECT_NEAR(from_cursor[0].direction.x, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(from_cursor[0].direction.y, 2.0f);
  const auto from_slot = w.drops_from_entity();
  ASSERT_EQ(from_slot.size(), 1u);
  EXPECT_EQ(from_slot[0].stack.count, 80u);  // the whole stack, not one item
  EXPECT_FALSE(inv.cursor.value.stack);
  EXPECT_FALSE(inv.grid.slots[4].stack);
  EXPECT_TRUE(inv.grid.slots[4].is_dirty);
}

TEST(InventoryInputDrop, NothingToDropStillFlagsForReplication) {
  InventoryWorld w;
  InventoryInputSystem system(1.0f, 0.0f);
  const auto p = w.player();
  w.inventory(p).active_index.value = 1000;  // any value may be selected
  w.receive(p, protos::InputDropFromCursor{});
  w.receive(p, protos::InputDropCurrentItem{});
  system.run(w.world);
  EXPECT_TRUE(w.drops().empty());
  EXPECT_TRUE(w.drops_from_entity().empty());
  EXPECT_TRUE(w.inventory(p).cursor.dirty && w.inventory(p).cursor.value.is_dirty);
  EXPECT_TRUE(w.inventory(p).grid.is_dirty);
}

TEST(InventoryInputOrder, SelectComesFirstAndDropsLast) {
  InventoryWorld w;
  InventoryInputSystem system(1.0f, 0.0f);
  const auto p = w.player();
  InventoryComponent& inv = w.inventory(p);
  inv.grid.slots[2].stack = stack(item::Log, 10);
  inv.grid.slots[5].stack = stack(item::Rock, 7);
  // Arrival order: drop, then swap slot 5 onto the cursor, then select 2.
  w.receive(p, protos::InputDropCurrentItem{});
  w.receive(p, swap(5));
  w.receive(p, select(2));
  system.run(w.world);
  const auto dropped = w.drops_from_entity();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].stack.kind(), item::Log);  // slot 2, selected before the drop
  EXPECT_EQ(count_in(inv.cursor.value), 7u);      // the swap ran before the drop
}

}  // namespace inventory_input_cases
}  // namespace velmoran::modules::inventory
