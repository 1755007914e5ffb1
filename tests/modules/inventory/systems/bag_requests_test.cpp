#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modules/inventory/systems/inventory_input.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/inventory/systems/inventory_world.h"

namespace velmoran::modules::inventory {
namespace bag_requests_cases {

using testing::InventoryWorld;
using testing::stack;

constexpr float kReach = 5.0f;
constexpr std::uint64_t kBagId = 900;

TEST(BagAccess, WhoMayUseABagNow) {
  enum class Setup { chest, self_container, not_opened, dead_anchor, private_other, private_owner, owner_only_mode };
  struct Case {
    const char* name;
    Setup setup;
    Vec2 chest_at;
    float health;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"just inside the reach", Setup::chest, {4.99f, 0.0f}, 100.0f, true},
      {"exactly at the reach", Setup::chest, {5.0f, 0.0f}, 100.0f, false},
      {"beyond the reach", Setup::chest, {0.0f, 6.0f}, 100.0f, false},
      {"container with health 0", Setup::chest, {1.0f, 0.0f}, 0.0f, false},
      {"container with negative health", Setup::chest, {1.0f, 0.0f}, -3.0f, false},
      {"the player itself as container, far away", Setup::self_container, {500.0f, 0.0f}, 100.0f, true},
      {"a bag the player has not opened", Setup::not_opened, {1.0f, 0.0f}, 100.0f, false},
      {"a bag whose container is gone", Setup::dead_anchor, {1.0f, 0.0f}, 100.0f, false},
      {"another player's private chest", Setup::private_other, {1.0f, 0.0f}, 100.0f, false},
      {"the player's own private chest", Setup::private_owner, {1.0f, 0.0f}, 100.0f, true},
      {"owner-only interaction, not the owner", Setup::owner_only_mode, {1.0f, 0.0f}, 100.0f, false},
  };
  for (const Case& c : cases) {
    InventoryWorld w;
    const auto p = w.player({0.0f, 0.0f}, "alice");
    auto bag = w.bag(kBagId, 4);
    const auto chest = w.chest(c.chest_at, bag);
    w.world.write<health::HealthComponent>().get_mut(chest)->health.set(c.health);
    ecs::Entity container = chest;
    switch (c.setup) {
      case Setup::self_container:
        container = p;
        break;
      case Setup::dead_anchor:
        bag.token.reset();
        w.world.remove<ChestComponent>(chest);
        break;
      case Setup::private_other: {
        const ecs::Entity owner = w.player();
        w.world.get_mut<ChestComponent>(chest)->owner = owner;
        break;
      }
      case Setup::private_owner:
        w.world.get_mut<ChestComponent>(chest)->owner = p;
        break;
      case Setup::owner_only_mode:
        w.world.get_mut<interaction::InteractComponent>(chest)->access = interaction::InteractAccess::Owner;
        break;
      default:
        break;
    }
    if (c.setup != Setup::not_opened) w.open(p, bag, container);
    const auto resolved = resolve_accessible_entity(w.world, w.network(p), p, {0.0f, 0.0f}, kBagId, kReach);
    EXPECT_EQ(resolved.has_value(), c.usable) << c.name;
    if (resolved) { EXPECT_EQ(*resolved, bag.entity) << c.name; }
  }
  InventoryWorld w;
  const auto p = w.player();
  EXPECT_FALSE(resolve_accessible_entity(w.world, w.network(p), p, {}, 12345, kReach)) << "an id without entity";
}

struct BagScene {
  InventoryWorld w;
  InventoryInputSystem system{0.0f, kReach};
  ecs::Entity player;
  InventoryWorld::Bag bag;

  explicit BagScene(std::optional<std::string> user = "alice", std::size_t bag_slots = 4) {
    player = w.player({0.0f, 0.0f}, std::move(user));
    bag = w.bag(kBagId, bag_slots);
    w.open(player, bag, w.chest({1.0f, 0.0f}, bag));
  }
  InventoryComponent& inv() { return w.inventory(player); }
  Grid& bag_grid() { return w.bag_of(bag).grid.value; }
  template <class T>
  void send(T message) {
    w.receive(player, std::move(message));
    system.run(w.world);
    w.network(player).received.clear();
  }
};

protos::InputSwapBagItemAndCursor swap_bag(std::int32_t index, bool half = false) {
  protos::InputSwapBagItemAndCursor m;
  m.id = kBagId;
  m.index = index;
  m.half = half;
  return m;
}
protos::InputGetItemFromBag take_one(std::int32_t index) {
  protos::InputGetItemFromBag m;
  m.id = kBagId;
  m.index = index;
  return m;
}
protos::InputGetAllFromBag take_all() {
  protos::InputGetAllFromBag m;
  m.id = kBagId;
  return m;
}
protos::InputPutItemToBag put(std::int32_t index) {
  protos::InputPutItemToBag m;
  m.id = kBagId;
  m.index = index;
  return m;
}

TEST(BagSwap, ExchangesWithTheCursorAndRefusesWhatThePlayerMayNotUse) {
  {
    BagScene s;
    s.bag_grid().slots[1].stack = stack(item::Log, 9);
    s.send(swap_bag(1, true));
    EXPECT_EQ(s.inv().cursor.value.stack->count, 4u);
    EXPECT_EQ(s.bag_grid().slots[1].stack->count, 5u);
    EXPECT_TRUE(s.w.bag_of(s.bag).grid.dirty && s.bag_grid().is_dirty);
    EXPECT_TRUE(s.inv().cursor.dirty);
  }
  {
    // A stack bound to someone else stays in the bag, as it does for the
    // take requests.
    BagScene s("bob");
    s.bag_grid().slots[0].stack = stack(item::Log, 9, owner_tag("alice"));
    s.send(swap_bag(0));
    EXPECT_FALSE(s.inv().cursor.value.stack);
    EXPECT_EQ(s.bag_grid().slots[0].stack->count, 9u);
    s.inv().cursor.value.stack = stack(item::Rock, 2);  // not even in exchange
    s.send(swap_bag(0));
    EXPECT_EQ(s.inv().cursor.value.stack->kind(), item::Rock);
  }
  {
    BagScene s;
    s.bag_grid().slots[0].stack = stack(item::Log, 9);
    s.send(swap_bag(4));   // index equal to the slot count
    s.send(swap_bag(-1));  // negative
    EXPECT_FALSE(s.inv().cursor.value.stack);
  }
  {
    // Personal items taken out become the taker's.
    BagScene s;
    s.bag_grid().slots[2].stack = stack(item::Diamond, 3);
    s.send(swap_bag(2));
    ASSERT_TRUE(s.inv().cursor.value.stack);
    EXPECT_EQ(s.inv().cursor.value.stack->lock_hash, owner_tag("alice"));
  }
}

TEST(BagPersonalRule, DecidesWhatMayGoIn) {
  struct Case {
    const char* name;
    std::uint8_t rule;
    std::optional<std::string> bound_to;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"rule 0 takes a bound stack", 0, "bob", true},
      {"rule 1 takes the player's own", 1, "alice", true},
      {"rule 1 refuses another's", 1, "bob", false},
      {"rule 1 takes an unbound stack", 1, std::nullopt, true},
      {"rule 2 refuses even the player's own", 2, "alice", false},
      {"rule 2 takes an unbound stack", 2, std::nullopt, true},
  };
  for (const Case& c : cases) {
    for (const bool by_put : {false, true}) {
      BagScene s;
      s.w.bag_of(s.bag).personal_rule = c.rule;
      auto held = stack(item::Log, 6, c.bound_to ? std::optional(owner_tag(*c.bound_to)) : std::nullopt);
      if (by_put) {
        s.inv().grid.slots[7].stack = std::move(held);
        s.send(put(7));
      } else {
        s.inv().cursor.value.stack = std::move(held);
        s.send(swap_bag(0));
      }
      EXPECT_EQ(s.bag_grid().slots[0].stack.has_value(), c.accepted) << c.name << (by_put ? " (put)" : " (swap)");
    }
  }
}

TEST(BagTake, TakesWhatFitsWholeAndIsUsable) {
  BagScene s("bob");
  s.bag_grid().slots[0].stack = stack(item::Log, 30);
  s.bag_grid().slots[1].stack = stack(item::Rock, 10, owner_tag("alice"));
  s.bag_grid().slots[2].stack = stack(item::Diamond, 50);
  s.bag_grid().slots[3].stack = stack(item::Rock, 20);
  // Room for 49 more diamonds and for nothing else but logs and rocks.
  Grid& own = s.inv().grid;
  for (Slot& slot : own.slots) slot.stack = stack(item::Sword, 1);
  own.slots[0].stack = stack(item::Diamond, 51);
  own.slots[1].stack = stack(item::Log, 10);
  own.slots[2].stack = stack(item::Rock, 70);
  s.send(take_all());
  EXPECT_FALSE(s.bag_grid().slots[0].stack);                    // 30 logs joined the 10
  EXPECT_EQ(s.bag_grid().slots[1].stack->count, 10u);           // bound to alice: stays
  EXPECT_EQ(s.bag_grid().slots[2].stack->count, 50u);           // 50 with room for 49: stays
  EXPECT_FALSE(s.bag_grid().slots[3].stack);                    // 20 rocks fit
  EXPECT_EQ(own.slots[1].stack->count, 40u);
  EXPECT_EQ(own.slots[2].stack->count, 90u);
  EXPECT_EQ(own.slots[0].stack->count, 51u);
}

TEST(BagTake, APersonalItemBindsToItsTakerAndNoOneElse) {
  BagScene alice("alice");
  alice.bag_grid().slots[0].stack = stack(item::Diamond, 5);
  alice.send(take_one(0));
  ASSERT_TRUE(alice.inv().grid.slots[0].stack);
  EXPECT_EQ(alice.inv().grid.slots[0].stack->lock_hash, owner_tag("alice"));

  // Put back, the bound stack is not bob's to take, one by one or all at once.
  BagScene bob("bob");
  bob.bag_grid().slots[0].stack = std::move(alice.inv().grid.slots[0].stack);
  bob.send(take_one(0));
  bob.send(take_all());
  EXPECT_TRUE(bob.bag_grid().slots[0].stack);
  for (const Slot& slot : bob.inv().grid.slots) EXPECT_FALSE(slot.stack);

  BagScene nobody(std::nullopt);  // no user id: takes it unbound
  nobody.bag_grid().slots[3].stack = stack(item::Diamond, 5);
  nobody.send(take_one(3));
  ASSERT_TRUE(nobody.inv().grid.slots[0].stack);
  EXPECT_FALSE(nobody.inv().grid.slots[0].stack->lock_hash);
}

TEST(BagTake, OneSlotThatDoesNotFitStaysButTheBagIsFlagged) {
  BagScene s;
  for (Slot& slot : s.inv().grid.slots) slot.stack = stack(item::Sword, 1);
  s.bag_grid().slots[0].stack = stack(item::Log, 1);
  s.send(take_one(0));
  EXPECT_TRUE(s.bag_grid().slots[0].stack);
  EXPECT_TRUE(s.w.bag_of(s.bag).grid.dirty);
  s.send(take_one(7));  // out of range
  s.send(take_one(1));  // empty
}

TEST(BagPut, WhatTheBagCannotTakeGoesBack) {
  BagScene s("alice", 1);
  s.bag_grid().slots[0].stack = stack(item::Log, 60);
  s.inv().grid.slots[12].stack = stack(item::Log, 60);
  s.send(put(12));
  EXPECT_EQ(s.bag_grid().slots[0].stack->count, 100u);
  ASSERT_TRUE(s.inv().grid.slots[12].stack);
  EXPECT_EQ(s.inv().grid.slots[12].stack->count, 20u);
  s.send(put(45));  // beyond the grid
  s.send(put(-3));
  EXPECT_EQ(s.inv().grid.slots[12].stack->count, 20u);
}

TEST(BagLocked, IgnoresAllFourRequestsButStillCountsAsChanged) {
  BagScene s;
  s.w.bag_of(s.bag).locked = true;
  s.bag_grid().slots[0].stack = stack(item::Log, 5);
  s.inv().grid.slots[3].stack = stack(item::Rock, 5);
  auto& bags = s.w.world.write<BagComponent>();
  auto reader = bags.register_reader();
  s.send(swap_bag(0));
  s.send(take_all());
  s.send(take_one(0));
  s.send(put(3));
  EXPECT_EQ(bags.read_events(reader).size(), 4u);
  EXPECT_EQ(s.bag_grid().slots[0].stack->count, 5u);
  EXPECT_EQ(s.inv().grid.slots[3].stack->count, 5u);
  EXPECT_FALSE(s.inv().cursor.value.stack);
}

}  // namespace bag_requests_cases
}  // namespace velmoran::modules::inventory
