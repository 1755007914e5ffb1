// Contact mines: what sets a mine off (its health drops to 0) and what does
// not, and the mine settings reader.
#include "modules/deathoncollision/systems/death_on_collision.h"

#include <gtest/gtest.h>

#include "core/argconfig/settings_reader.h"
#include "modules/collisiondamage/contact_world.h"
#include "modules/deathoncollision/settings.h"
#include "support/entity_settings.h"

namespace velmoran::modules::deathoncollision {
namespace death_on_collision_cases {

TEST(MineDeathOnCollision, WhatSetsAMineOff) {
  // The who text is both the label in failure messages and the switch that builds the scene, so a
  // changed name must also be changed in the branches below.
  struct Case {
    const char* who;
    bool goes_off;
  };
  const Case cases[] = {{"creature", true},       {"ignore-tagged", false},  {"player with magic hat", false},
                        {"player with another hat", true}, {"mine's sibling", false}, {"mine's parent", false},
                        {"vehicle of the sibling", false}};
  for (const Case& c : cases) {
    testing::ContactWorld w;
    w.world.register_component<MineDeathOnCollisionComponent>();
    w.world.register_component<inventory::InventoryComponent>();
    const ecs::Entity mine = w.pad({0, 0});
    w.world.insert(mine, MineDeathOnCollisionComponent{{tags::Tag::Spider}});
    w.health(mine, 30.0f, 30.0f);
    // The owner starts 40 units away, out of contact. It is the mine's parent, and any other child
    // of it counts as the mine's sibling.
    const ecs::Entity owner = w.walker({40, 0});
    w.child_of(mine, owner);
    // This step settles the world before anything stands on the mine, so the contact made by the
    // second step is a new one.
    w.physics();

    const std::string who = c.who;
    ecs::Entity other = owner;
    if (who == "mine's parent") {
      w.move(owner, {0, 0});
    } else if (who == "vehicle of the sibling") {
      // The rider stays far off at (40, 40) and only the vehicle touches the mine. The vehicle
      // itself has no tie to the owner, so it can only be spared through the rider it carries.
      const ecs::Entity rider = w.entity({40, 40});
      w.child_of(rider, owner);
      other = w.vehicle_carrying({0, 0}, rider);
    } else {
      other = w.walker({0, 0});
      if (who == "ignore-tagged") w.tag(other, {tags::Tag::Spider});
      if (who == "mine's sibling") w.child_of(other, owner);
      if (who.starts_with("player")) {
        inventory::InventoryComponent inventory;
        inventory::ItemInfo hat;
        // The two player cases differ in nothing but the hat's item type, so wearing a hat as such
        // does not protect.
        hat.item_type = who == "player with magic hat" ? inventory::item::MagicHat : inventory::item::CowHat;
        inventory.hat_slot.value.stack = inventory::make_item_stack(hat, 1);
        w.world.insert(other, std::move(inventory));
      }
    }
    w.physics();
    MineDeathOnCollisionSystem system;
    system.run(w.world);
    const float health = w.world.get<health::HealthComponent>(mine)->health.get();
    EXPECT_EQ(health == 0.0f, c.goes_off) << c.who;
    EXPECT_TRUE(w.take_hits().empty()) << "a mine makes no hit: " << c.who;
  }
}

TEST(MineDeathOnCollision, OnlyANewIntersectionCounts) {
  testing::ContactWorld w;
  w.world.register_component<MineDeathOnCollisionComponent>();
  w.world.register_component<inventory::InventoryComponent>();
  const ecs::Entity mine = w.pad({0, 0});
  // With no ignore tags, nothing but the age of the contact can keep this mine from going off.
  w.world.insert(mine, MineDeathOnCollisionComponent{});
  w.health(mine, 30.0f, 30.0f);
  const ecs::Entity walker = w.walker({0, 0});
  MineDeathOnCollisionSystem system;
  w.physics();
  system.run(w.world);
  ASSERT_EQ(w.world.get<health::HealthComponent>(mine)->health.get(), 0.0f);
  // Revived while the walker still stands on it: an old contact sets nothing off.
  w.world.get_mut<health::HealthComponent>(mine)->health.set(30.0f);
  // The walker has not moved, so this step finds the same contact still in place and not a new
  // one. Health staying at 30 shows that the system reacts to the start of a contact, not to its
  // presence.
  w.physics();
  system.run(w.world);
  EXPECT_EQ(w.world.get<health::HealthComponent>(mine)->health.get(), 30.0f);
  w.move(walker, {5, 0});
  w.physics();
  system.run(w.world);
  EXPECT_EQ(w.world.get<health::HealthComponent>(mine)->health.get(), 30.0f) << "leaving sets nothing off";
}

TEST(MineSettings, IgnoreTagsAndUnknownNames) {
  // The defaults passed in hold Units, so a section without the key shows whether the default
  // survives the reading.
  const auto read = [](const std::string& section) {
    return testing::read_section<MineDeathOnCollisionComponent>(
        [](MineDeathOnCollisionComponent& m, std::string_view prefix, const Config& config) {
          read_mine_ignore_tags(m, config, prefix);
        },
        "minetoxic", section, MineDeathOnCollisionComponent{{tags::Tag::Units}});
  };
  EXPECT_EQ(read("{}").ignore_tags, std::vector{tags::Tag::Units});
  EXPECT_EQ(read(R"({"mine": {"ignore_tags": "units"}})").ignore_tags, std::vector{tags::Tag::Units});
  // A given list replaces the default instead of adding to it: Units is gone from the result.
  EXPECT_EQ(read(R"({"mine": {"ignore_tags": ["spider", "monster"]}})").ignore_tags,
            (std::vector{tags::Tag::Spider, tags::Tag::Monster}));
  try {
    // One unknown name rejects the whole list, even though "spider" is valid. The error's key
    // gives the full path, from the entity's section "minetoxic" down to the setting.
    read(R"({"mine": {"ignore_tags": ["spider", "ghosts"]}})");
    ADD_FAILURE() << "an unknown tag name was taken";
  } catch (const settings::SettingsError& error) {
    EXPECT_EQ(error.key(), "entities.minetoxic.mine.ignore_tags");
  }
}

}  // namespace death_on_collision_cases
}  // namespace velmoran::modules::deathoncollision
