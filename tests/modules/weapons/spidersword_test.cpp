// The spider sword: grabs from the selected slot, the hat or the shield of
// the target and drops what it took.
#include "modules/weapons/systems/spidersword.h"

#include <gtest/gtest.h>

#include "core/argconfig/config.h"
#include "modules/hats/hat_world.h"

namespace velmoran::modules::weapons {
namespace {

using damage::testing::HatWorld;
using damage::testing::stack_of;
namespace item = inventory::item;

struct SpiderWorld : HatWorld {
  SpiderSwordSystem system{SpiderSwordSettings{.grab_chance = 1.0f}};
  ecs::Entity attacker_entity, target;
  ecs::ReaderId drops_reader;
  SpiderWorld() {
    prepare<SpiderSwordSystem>();
    attacker_entity = receiver();
    target = receiver();
    hold(attacker_entity, item::SpiderSword);
    hold(target, item::Hand);
    place(target, {2.0f, 3.0f});
    drops_reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    random::seed_thread_generator(3);
  }
  void strike() { hit(attacker_entity, target).item = item::SpiderSword; }
  std::vector<drop::DropEvent> drops() {
    std::vector<drop::DropEvent> out;
    for (const auto& d : world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drops_reader)) out.push_back(d);
    return out;
  }
  inventory::InventoryComponent& target_inventory() { return inventory_of(target); }
};

TEST(SpiderSword, NothingToGrabOrNoGrab) {
  struct Case {
    const char* name;
    float chance = 1.0f;
    inventory::ItemType hit_item = item::SpiderSword;
    inventory::ItemType attacker_holds = item::SpiderSword;
    bool trade = false;
    bool target_inventory = true;
    bool draws;
  };
  const Case cases[] = {
      {"target holds only the hand, no hat, no shield", 1.0f, item::SpiderSword, item::SpiderSword, false, true, true},
      {"hit made with another weapon", 1.0f, item::Sword, item::SpiderSword, false, true, false},
      {"attacker switched away in the same tick", 1.0f, item::SpiderSword, item::Sword, false, true, false},
      {"trade server", 1.0f, item::SpiderSword, item::SpiderSword, true, true, false},
      {"chance 0", 0.0f, item::SpiderSword, item::SpiderSword, false, true, true},
      {"target without inventory", 1.0f, item::SpiderSword, item::SpiderSword, false, false, true},
  };
  for (const Case& c : cases) {
    SpiderWorld w;
    if (c.trade) w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Trade;
    if (!c.target_inventory) w.world.remove<inventory::InventoryComponent>(w.target);
    w.hold(w.attacker_entity, c.attacker_holds);
    w.strike();
    w.events().back().item = c.hit_item;
    random::Generator expected = random::thread_generator();
    if (c.draws) expected();
    SpiderSwordSystem system{SpiderSwordSettings{.grab_chance = c.chance}};
    system.run(w.world);
    EXPECT_TRUE(w.drops().empty()) << c.name;
    EXPECT_TRUE(random::thread_generator() == expected) << c.name;
  }
}

TEST(SpiderSword, GrabsFromOneOfTheCandidatePlacesAndDropsIt) {
  SpiderWorld w;
  w.hold(w.target, item::Sword);
  w.wear(w.target, item::BoneHat);
  w.target_inventory().shield_slot.value.stack = stack_of(item::SimpleShield);
  std::vector<inventory::ItemType> taken;
  for (int i = 0; i < 3; ++i) w.strike();  // grabs on every hit
  w.system.run(w.world);
  for (const auto& drop : w.drops()) {
    taken.push_back(drop.stack.kind());
    EXPECT_EQ(drop.entity, w.target);
    EXPECT_EQ(drop.position.x, 2.0f);
    EXPECT_EQ(drop.position.y, 3.0f);
    EXPECT_GE(drop.direction.x, 0.0f);
    EXPECT_LT(drop.direction.x, 1.0f);
  }
  // Each place gives its stack once; a second pick of an emptied place gives nothing.
  std::sort(taken.begin(), taken.end());
  EXPECT_TRUE(std::adjacent_find(taken.begin(), taken.end()) == taken.end());
  EXPECT_FALSE(taken.empty());
  const auto& inventory = w.target_inventory();
  const bool sword_gone = std::find(taken.begin(), taken.end(), item::Sword) != taken.end();
  const bool hat_gone = std::find(taken.begin(), taken.end(), item::BoneHat) != taken.end();
  const bool shield_gone = std::find(taken.begin(), taken.end(), item::SimpleShield) != taken.end();
  EXPECT_EQ(!inventory.grid.slots[0].stack, sword_gone);
  EXPECT_EQ(!inventory.hat_slot.value.stack, hat_gone);
  EXPECT_EQ(!inventory.shield_slot.value.stack, shield_gone);
  if (hat_gone) {
    EXPECT_TRUE(inventory.hat_slot.dirty);
    EXPECT_TRUE(inventory.hat_slot.value.is_dirty);
  }
  if (sword_gone) {
    EXPECT_TRUE(inventory.grid.is_dirty);
    EXPECT_TRUE(inventory.grid.slots[0].is_dirty);
  }
}

TEST(SpiderSword, TheSelectedSlotGivesNothingWhenEmptyOrOutsideTheGrid) {
  struct Case {
    const char* name;
    std::uint64_t active_index;
    inventory::ItemType active_type;
  };
  const Case cases[] = {
      {"empty selected slot", 0, inventory::kNoItem},
      {"selected slot outside the grid", 99, item::Sword},
  };
  for (const Case& c : cases) {
    SpiderWorld w;
    auto& inventory = w.target_inventory();
    inventory.grid.slots[1].stack = stack_of(item::Sword);
    inventory.active_index.value = c.active_index;
    inventory.active_item_type.value = c.active_type;
    for (auto& slot : inventory.grid.slots) slot.is_dirty = false;
    inventory.grid.is_dirty = false;
    w.strike();
    w.system.run(w.world);
    EXPECT_TRUE(w.drops().empty()) << c.name;
    EXPECT_TRUE(inventory.grid.slots[1].stack) << c.name;
    EXPECT_TRUE(inventory.grid.is_dirty) << c.name;
  }
}

TEST(SpiderSword, ATargetWithoutTransformDropsFarAway) {
  SpiderWorld w;
  w.world.remove<TransformComponent>(w.target);
  w.wear(w.target, item::BoneHat);
  w.strike();
  w.system.run(w.world);
  const auto drops = w.drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].stack.kind(), item::BoneHat);
  EXPECT_EQ(drops[0].position.x, -100.0f);
  EXPECT_EQ(drops[0].position.y, -100.0f);
}

TEST(SpiderSword, MissingChanceNeverGrabs) {
  EXPECT_EQ(read_spider_sword_settings(*Config::from_json_text("{}")).grab_chance, 0.0f);
  EXPECT_EQ(read_spider_sword_settings(*Config::from_json_text(R"({"weapons": {"spidersword": {"grab_chance": 0.1}}})"))
                .grab_chance,
            0.1f);
}

}  // namespace
}  // namespace velmoran::modules::weapons
