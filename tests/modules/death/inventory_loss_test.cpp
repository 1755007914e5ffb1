// What a dead entity loses: durability, stacks by chance, the drops of its
// inventory and of a destroyed chest's bag.
#include "modules/death/inventory_loss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "modules/accounts/storage_bags.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/network/components.h"
#include "modules/death/test_world.h"
#include "utils/random.h"

namespace velmoran::modules::death {
namespace {

using inventory::ItemStack;
using testing::stack_of;
namespace item = inventory::item;

// The loss procedures are called directly and not through a system, so their component storages
// are registered by hand. The drop channel is a plain member handed to each call, not a resource
// of the world.
struct LossWorld {
  ecs::World world;
  ecs::EventChannel<drop::DropEvent> drops;
  // Must stay declared after drops: members are initialised in declaration order, and the reader
  // registers with that channel.
  ecs::ReaderId reader = drops.register_reader();

  LossWorld() {
    world.register_component<inventory::InventoryComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<inventory::ChestComponent>();
    world.register_component<inventory::BagComponent>();
    world.register_component<accounts::StorageChestComponent>();
  }

  // Fills the grid from slot 0 upwards without a bounds check, so the list must fit the grid of a
  // default inventory. The largest one used here has 40 stacks. Without a hat the hat slot stays
  // empty.
  ecs::Entity carrier(std::vector<ItemStack> grid, std::optional<ItemStack> hat = {}) {
    const ecs::Entity e = world.create_entity();
    inventory::InventoryComponent inventory;
    for (std::size_t i = 0; i < grid.size(); ++i) inventory.grid.slots[i].stack = std::move(grid[i]);
    inventory.hat_slot.value.stack = std::move(hat);
    world.insert(e, std::move(inventory));
    return e;
  }

  // Returns the drops written since the previous call, copied so that they outlive the channel's
  // own view. Call it once per check and keep the result.
  std::vector<drop::DropEvent> dropped() {
    const auto out = drops.read(reader);
    return {out.begin(), out.end()};
  }
};

// Reduces each drop to kind, count and durability and keeps the order of the events, so a
// comparison also fixes the order of the drops.
std::vector<std::tuple<inventory::ItemType, std::uint64_t, std::int32_t>> summary(
    const std::vector<drop::DropEvent>& events) {
  std::vector<std::tuple<inventory::ItemType, std::uint64_t, std::int32_t>> out;
  for (const auto& e : events) out.emplace_back(e.stack.kind(), e.stack.count, e.stack.item.durability);
  return out;
}

TEST(InventoryLoss, DurabilityLossDiscardsWornOutStacksAndKeepsTheRest) {
  LossWorld w;
  ItemStack worn = stack_of(item::Sword, 1);
  // A loss of 0.25 takes a quarter of the full durability of 100, not of what is left: 100 becomes
  // 75, and 20 becomes -5. Taking a quarter of the remainder would leave this sword at 15 and drop
  // it.
  worn.item.durability = 20;
  ItemStack fresh = stack_of(item::Sword, 1);  // 100
  const ecs::Entity dead = w.carrier({worn, stack_of(item::Log, 10), fresh});
  lose_inventory(w.world, dead, Vec2{1.0f, 2.0f}, {.decrease_durability_on_death = 0.25f}, testing::items(), w.drops);

  using Row = std::tuple<inventory::ItemType, std::uint64_t, std::int32_t>;
  // The sword at 20 ends at -5 and is not dropped; logs do not wear.
  EXPECT_EQ(summary(w.dropped()), (std::vector<Row>{{item::Sword, 1, 75}, {item::Log, 10, -1}}));
  const auto& inventory = *w.world.get<inventory::InventoryComponent>(dead);
  // Every slot must be empty, including that of the worn-out sword, which left the grid without
  // becoming a drop.
  for (const auto& slot : inventory.grid.slots) EXPECT_FALSE(slot.stack);
}

TEST(InventoryLoss, DestroyChanceZeroKeepsEveryStackAndOneDestroysAll) {
  // A chance below zero behaves like zero: -1 keeps all 40 stacks.
  for (const auto& [chance, expected] : {std::pair{0.0f, std::size_t{40}}, std::pair{1.0f, std::size_t{0}},
                                         std::pair{-1.0f, std::size_t{40}}}) {
    // Reseeding for each case makes the draws repeatable, so a failure can be reproduced.
    random::seed_thread_generator(5);
    std::vector<ItemStack> stacks(40, stack_of(item::Sword, 1));
    EXPECT_EQ(destroy_stacks_by_chance(stacks, chance).size(), expected) << chance;
  }
}

// Limits come from the test database: three logs of 30 fit into one stack of 90 under the limit of
// 100, while 120 coins with a limit of 50 split into 50, 50 and 20. Swords have a limit of 1 and
// never combine. The multisets leave the order of the drops open.
TEST(InventoryLoss, DropsMergeStackableKindsUpToTheStackLimit) {
  struct Case {
    const char* name;
    std::vector<ItemStack> grid;
    std::multiset<std::pair<inventory::ItemType, std::uint64_t>> drops;
  } cases[] = {
      {"three of 30 make one of 90", {stack_of(item::Log, 30), stack_of(item::Log, 30), stack_of(item::Log, 30)},
       {{item::Log, 90}}},
      {"a sum past the limit drops full stacks and a rest",
       {stack_of(item::Coin, 40), stack_of(item::Coin, 40), stack_of(item::Coin, 40)},
       {{item::Coin, 50}, {item::Coin, 50}, {item::Coin, 20}}},
      {"single items stay apart", {stack_of(item::Sword, 1), stack_of(item::Sword, 1), stack_of(item::Sword, 1)},
       {{item::Sword, 1}, {item::Sword, 1}, {item::Sword, 1}}},
  };
  for (auto& c : cases) {
    LossWorld w;
    const ecs::Entity dead = w.carrier(c.grid);
    // Without a position the drops must still be written, carrying kNoDeathPosition in place of a
    // real place.
    lose_inventory(w.world, dead, std::nullopt, {}, testing::items(), w.drops);
    std::multiset<std::pair<inventory::ItemType, std::uint64_t>> got;
    // Collects the distinct uuids. Two stacks split from one sum must not share one, or the set
    // would be smaller than the number of drops.
    std::set<std::string> identities;
    for (const auto& e : w.dropped()) {
      got.emplace(e.stack.kind(), e.stack.count);
      identities.insert(e.stack.uuid);
      EXPECT_EQ(e.entity, dead);
      EXPECT_EQ(e.position.x, kNoDeathPosition.x) << c.name;
      EXPECT_EQ(e.position.y, kNoDeathPosition.y) << c.name;
    }
    EXPECT_EQ(got, c.drops) << c.name;
    EXPECT_EQ(identities.size(), c.drops.size()) << c.name << ": every dropped stack has its own identity";
  }
}

// Every drop of both procedures carries two draws in [0, 1) for its scatter.
TEST(InventoryLoss, EveryDropScattersByTwoDrawsFromZeroToOne) {
  random::seed_thread_generator(11);
  LossWorld w;
  // Swords do not merge, so each stack gives exactly one drop: 40 from the inventory and 20 from
  // the bag make the 60 events expected below.
  std::vector<ItemStack> swords(40, stack_of(item::Sword, 1));
  const ecs::Entity dead = w.carrier(swords);
  lose_inventory(w.world, dead, Vec2{}, {}, testing::items(), w.drops);
  const ecs::Entity bag = w.world.create_entity();
  inventory::BagComponent contents;
  contents.grid.value = inventory::new_grid(20);
  for (auto& slot : contents.grid.value.slots) slot.stack = stack_of(item::Sword, 1);
  w.world.insert(bag, std::move(contents));
  const ecs::Entity chest = w.world.create_entity();
  w.world.insert(chest, inventory::ChestComponent{.bag = bag});
  drop_chest_contents(w.world, chest, Vec2{}, testing::items(), w.drops);

  const auto events = w.dropped();
  ASSERT_EQ(events.size(), 60u);
  // The range checks alone would also pass if every draw were 0. The largest of the 120 values
  // must exceed 0.5 to rule that out.
  float highest = 0.0f;
  for (const auto& e : events) {
    for (const float d : {e.direction.x, e.direction.y}) {
      EXPECT_GE(d, 0.0f);
      EXPECT_LT(d, 1.0f);
      highest = std::max(highest, d);
    }
  }
  EXPECT_GT(highest, 0.5f) << "the draws span the whole range";
  EXPECT_NE(events[0].direction.x, events[0].direction.y) << "two draws, not one";
}

TEST(InventoryLoss, BoundStacksOfOneKindAreNotMerged) {
  LossWorld w;
  ItemStack mine = stack_of(item::Log, 5);
  // Only this stack is bound. Its kind and count equal those of the other two, so the lock hash
  // alone has to keep it apart.
  mine.lock_hash = "aaaaaaaa";
  const ecs::Entity dead = w.carrier({mine, stack_of(item::Log, 5), stack_of(item::Log, 5)});
  lose_inventory(w.world, dead, Vec2{}, {}, testing::items(), w.drops);
  // Adds up the counts per owner: the unbound 5 + 5 give 10 and the bound stack stays at 5.
  // Merging across owners would shift these sums.
  std::map<std::optional<std::string>, std::uint64_t> by_owner;
  for (const auto& e : w.dropped()) by_owner[e.stack.lock_hash] += e.stack.count;
  EXPECT_EQ(by_owner, (std::map<std::optional<std::string>, std::uint64_t>{{std::nullopt, 10}, {"aaaaaaaa", 5}}));
}

TEST(InventoryLoss, HandedOverPlayerKeepsItsInventory) {
  LossWorld w;
  const ecs::Entity dead = w.carrier({stack_of(item::Log, 3)}, stack_of(item::Sword, 1));
  network::NetworkComponent network;
  // The retired flag must stop the loss before anything is touched. The destroy chance of 1 below
  // would otherwise wipe out both the log and the hat, so their survival proves the early exit.
  network.retired = true;
  w.world.insert(dead, std::move(network));
  lose_inventory(w.world, dead, Vec2{}, {.destroy_stack_on_death_chance = 1.0f}, testing::items(), w.drops);
  EXPECT_TRUE(w.dropped().empty());
  const auto& inventory = *w.world.get<inventory::InventoryComponent>(dead);
  EXPECT_TRUE(inventory.grid.slots[0].stack);
  EXPECT_TRUE(inventory.hat_slot.value.stack);
}

TEST(InventoryLoss, DestroyedChestSpillsItsBagUnlessItIsAStorageChest) {
  for (const bool storage : {false, true}) {
    LossWorld w;
    const ecs::Entity bag = w.world.create_entity();
    inventory::BagComponent contents;
    contents.grid.value = inventory::new_grid(4);
    // Slots 0 and 2 stay empty, so the spill has to skip gaps instead of stopping at the first
    // one.
    contents.grid.value.slots[1].stack = stack_of(item::Log, 7);
    contents.grid.value.slots[3].stack = stack_of(item::Sword, 1);
    w.world.insert(bag, std::move(contents));
    // The storage mark sits on the bag, not on the chest, so it must be looked up through the
    // chest's bag link.
    if (storage) w.world.insert(bag, accounts::StorageChestComponent{});
    const ecs::Entity chest = w.world.create_entity();
    w.world.insert(chest, inventory::ChestComponent{.bag = bag});

    drop_chest_contents(w.world, chest, Vec2{4.0f, 5.0f}, testing::items(), w.drops);
    const auto events = w.dropped();
    const auto& grid = w.world.get<inventory::BagComponent>(bag)->grid;
    if (storage) {
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(grid.value.slots[1].stack);
      continue;
    }
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
      // The drops are attributed to the chest that was destroyed, not to the bag entity that held
      // the stacks.
      EXPECT_EQ(e.entity, chest);
      EXPECT_EQ(e.position.x, 4.0f);
    }
    // The grid and each of its slots must be marked dirty, including the two that were empty
    // before.
    EXPECT_TRUE(grid.dirty);
    for (const auto& slot : grid.value.slots) {
      EXPECT_FALSE(slot.stack);
      EXPECT_TRUE(slot.is_dirty);
    }
  }
}

}  // namespace
}  // namespace velmoran::modules::death
