#include "modules/inventory/systems/chest_maintenance_system.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "modules/inventory/systems/inventory_world.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::inventory {
namespace chest_maintenance_cases {

using testing::InventoryWorld;

ItemsDatabase test_database() {
  ItemsDatabase db;
  for (const ItemType kind : {item::Rock, item::Log, item::Sword}) db.records[kind] = testing::info_of(kind);
  return db;
}

// Slot index -> (kind, count) of the slots that hold a stack.
std::map<std::size_t, std::pair<ItemType, std::uint64_t>> contents(const Grid& grid) {
  std::map<std::size_t, std::pair<ItemType, std::uint64_t>> out;
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    if (grid.slots[i].stack) out[i] = {grid.slots[i].stack->kind(), grid.slots[i].stack->count};
  }
  return out;
}

struct ChestScene {
  InventoryWorld w;
  ItemsDatabase db = test_database();
  ChestMaintenanceSystem system{db};

  ecs::Entity container(ChestTemplate chest) {
    const ecs::Entity e = w.world.create_entity();
    w.world.insert(e, std::move(chest));
    w.world.maintain();
    return e;
  }
  // Runs the system and the maintenance after it (the bag's components arrive).
  void tick() {
    system.run(w.world);
    w.world.maintain();
  }
};

TEST(ChestMaintenance, FillsANewBagFromTheTemplate) {
  struct Case {
    const char* name;
    std::uint64_t slots;
    std::vector<ChestItem> items;
    std::map<std::size_t, std::pair<ItemType, std::uint64_t>> expected;
  };
  const std::vector<Case> cases = {
      {"chest: 3 stone and 150 wood",
       20,
       {{item::Rock, 3}, {item::Log, 150}},
       {{0, {item::Rock, 3}}, {1, {item::Log, 100}}, {2, {item::Log, 50}}}},
      {"repair box keeps the first kind only", 1, {{item::Sword, 1}, {item::Log, 4}}, {{0, {item::Sword, 1}}}},
      {"a kind without items record is left out", 3, {{item::Diamond, 2}, {item::Log, 4}}, {{0, {item::Log, 4}}}},
      // Crates and keys use the log record but stay crates and keys, apart
      // from logs and from each other.
      {"crates and keys keep their kind",
       4,
       {{item::BronzeCrate, 2}, {item::GoldenKey, 1}, {item::Log, 3}},
       {{0, {item::BronzeCrate, 2}}, {1, {item::GoldenKey, 1}}, {2, {item::Log, 3}}}},
      {"no items", 9, {}, {}},
  };
  for (const Case& c : cases) {
    ChestScene s;
    const ecs::Entity chest = s.container(ChestTemplate{c.items, NewChestGrid{c.slots}});
    s.tick();
    EXPECT_FALSE(s.w.world.has<ChestTemplate>(chest)) << c.name;
    const auto* link = s.w.world.get<ChestComponent>(chest);
    ASSERT_NE(link, nullptr) << c.name;
    const auto* bag = s.w.world.get<BagComponent>(link->bag);
    ASSERT_NE(bag, nullptr) << c.name;
    EXPECT_EQ(bag->grid.value.slots.size(), c.slots) << c.name;
    EXPECT_EQ(contents(bag->grid.value), c.expected) << c.name;
    EXPECT_TRUE(bag->grid.dirty) << c.name;
    EXPECT_FALSE(bag->locked) << c.name;
    EXPECT_EQ(s.w.world.get<entities::EntityTypeComponent>(link->bag)->kind, entities::EntityType::Bag) << c.name;
    EXPECT_NE(s.w.world.get<id::IdComponent>(link->bag), nullptr) << c.name;
    // The bag lives while the container holds the token.
    EXPECT_TRUE(environment::anchor_is_alive(*s.w.world.get<environment::Anchor>(link->bag))) << c.name;
    EXPECT_FALSE(link->owner) << c.name;
  }
}

TEST(ChestMaintenance, AGivenGridIsTakenOverUnchanged) {
  ChestScene s;
  Grid grid = new_grid(2);
  grid.slots[1].stack = testing::stack(item::Log, 7);
  grid.active = 1;
  const ecs::Entity chest = s.container(ChestTemplate{std::nullopt, std::move(grid)});
  s.tick();
  const auto* bag = s.w.world.get<BagComponent>(s.w.world.get<ChestComponent>(chest)->bag);
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(contents(bag->grid.value), (std::map<std::size_t, std::pair<ItemType, std::uint64_t>>{{1, {item::Log, 7}}}));
  EXPECT_EQ(bag->grid.value.active, 1u);
}

TEST(ChestMaintenance, PrivateChestsShareTheirOwnersStorage) {
  ChestScene s;
  const ecs::Entity owner = s.w.player();
  const auto child_of = [&](std::optional<ecs::Entity> parent) {
    const ecs::Entity chest = s.container(ChestTemplate{std::vector<ChestItem>{{item::Log, 5}}, PrivateChestGrid{}});
    if (parent) s.w.world.insert(chest, hierarchy::ChildComponent{*parent, {}});
    return chest;
  };
  const ecs::Entity first = child_of(owner);
  const ecs::Entity second = child_of(owner);
  const ecs::Entity orphan = child_of(std::nullopt);
  velmoran::testing::MemoryLogCapture log;
  s.tick();
  const auto* a = s.w.world.get<ChestComponent>(first);
  const auto* b = s.w.world.get<ChestComponent>(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bag, b->bag);
  EXPECT_EQ(a->owner, owner);
  EXPECT_NE(s.w.world.get<accounts::StorageChestComponent>(a->bag), nullptr);
  // The template's items are not used: the storage's content comes from the account.
  EXPECT_EQ(s.w.world.get<BagComponent>(a->bag), nullptr);
  // Without a parent the chest never gets a bag, and its template is gone.
  EXPECT_FALSE(s.w.world.has<ChestComponent>(orphan));
  EXPECT_FALSE(s.w.world.has<ChestTemplate>(orphan));
  EXPECT_TRUE(log.contains("[warning] Error making bag for chest: Private chest without parent")) << log.text();
  s.tick();
  EXPECT_FALSE(s.w.world.has<ChestComponent>(orphan));
}

TEST(ChestMaintenance, AContainerMadeAfterTheRunGetsItsBagNextTick) {
  ChestScene s;
  s.system.run(s.w.world);
  const ecs::Entity chest = s.container(ChestTemplate{std::nullopt, NewChestGrid{20}});
  EXPECT_FALSE(s.w.world.has<ChestComponent>(chest));
  s.tick();
  EXPECT_TRUE(s.w.world.has<ChestComponent>(chest));
}

}  // namespace chest_maintenance_cases
}  // namespace velmoran::modules::inventory
