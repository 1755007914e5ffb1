// Opening crates on foot: which crate a key opens, what opening does to it,
// the quest event, what wears, and what never changes.
#include "modules/character/systems/character_normal_opening.h"

#include <gtest/gtest.h>

#include <vector>

#include "action_fixtures.h"
#include "entities/factory.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace opening_cases {

using namespace testing;
using inventory::ItemInfo;
using inventory::KeyType;

constexpr inventory::ItemType kBronzeKey = 255;

ItemInfo key(KeyType type, std::int32_t durability = -1) {
  inventory::OpenAction action;
  action.hand_type = inventory::HandType::twohanded;
  action.distance = 2.0f;
  action.pre_timeout = 0.1;
  action.post_timeout = 0.6;
  action.attack_angle = 90.0f;
  action.key_type = type;
  return record(kBronzeKey, inventory::ItemActionKind::open, action, durability);
}

struct OpenWorld : ActionWorld {
  CharacterNormalOpeningSystem system{database};
  void run() { system.run(world); }

  OpenWorld() { world.register_component<tags::TagsComponent>(); }

  // A bronze crate from the factory (the builder's defaults), placed with a
  // body at `at`, opened by a key of `type` and holding two sets.
  ecs::Entity crate(Vec2 at, KeyType type, bool loot = true, bool opened = false) {
    const ecs::Entity e =
        entities::create_entity_of_type(entities::EntityType::BronzeCrate, world, "entities.bronzecrate");
    give_body(e, at, 0.3f);
    world.get_mut<TransformComponent>(e)->position.value = at;
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), world.get<id::IdComponent>(e)->id, e);
    lootbox::CrateComponent& crate = *world.get_mut<lootbox::CrateComponent>(e);
    crate.key_type = type;
    crate.opened = opened;
    crate.sets.resize(2);
    crate.sets[0].chance = 7;
    if (!loot) world.remove<dropset::DropSetComponent>(e);
    set_health(e, 40.0f, 40.0f);
    world.maintain();
    return e;
  }
  bool opened(ecs::Entity e) const { return world.get<lootbox::CrateComponent>(e)->opened; }
};

TEST(Opening, AMatchingKeyOpensTheCrateForItsDeath) {
  OpenWorld w;
  const ecs::Entity e = w.character(holding(key(KeyType::silver, 5)), firing(NormalAction::Opening));
  const ecs::Entity crate = w.crate({52.0f, 50.0f}, KeyType::silver);
  w.run();
  EXPECT_FLOAT_EQ(w.health(crate), 0.0f);
  EXPECT_TRUE(w.world.get<health::HealthComponent>(crate)->health.dirty);
  EXPECT_TRUE(w.opened(crate));
  const auto& sets = w.world.get<dropset::DropSetComponent>(crate)->sets;
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].chance, 7);
  const auto& receiver = *w.world.get<damage::DamageReceiverComponent>(crate);
  EXPECT_EQ(receiver.last_attacker, e);
  EXPECT_EQ(receiver.last_item, kBronzeKey);
  EXPECT_EQ(receiver.last_second_item, inventory::kNoItem);
  const auto quests = w.quests();
  ASSERT_EQ(quests.size(), 1u);
  EXPECT_EQ(quests[0].entity, e);
  EXPECT_EQ(quests[0].count, 1u);
  EXPECT_EQ(quests[0].kind, kQuestDestroyed);
  EXPECT_EQ(quests[0].a, kBronzeKey);
  EXPECT_EQ(quests[0].b, static_cast<std::uint16_t>(entities::EntityType::BronzeCrate));
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 4);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f);
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.6);
}

TEST(Opening, WhichCrateOpens) {
  struct Case {
    const char* name;
    KeyType first_type, second_type;
    bool first_opened_before;
    bool first_opens, second_opens, wears;
  };
  const Case cases[] = {
      {"another key type: nothing", KeyType::golden, KeyType::golden, false, false, false, false},
      {"two matching: the lower index only", KeyType::bronze, KeyType::bronze, false, true, false, true},
      {"an opened crate is no candidate", KeyType::bronze, KeyType::bronze, true, false, true, true},
  };
  for (const Case& c : cases) {
    OpenWorld w;
    const ecs::Entity e = w.character(holding(key(KeyType::bronze, 5)), firing(NormalAction::Opening));
    const ecs::Entity first = w.crate({52.0f, 50.0f}, c.first_type, true, c.first_opened_before);
    const ecs::Entity second = w.crate({51.7f, 50.9f}, c.second_type);
    ASSERT_LT(first.index, second.index);
    w.run();
    EXPECT_EQ(w.health(first) == 0.0f, c.first_opens) << c.name;
    EXPECT_EQ(w.opened(second), c.second_opens) << c.name;
    EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, c.wears ? 4 : 5) << c.name;
    EXPECT_EQ(w.state(e).phase, phase::kPost) << c.name;
  }
}

TEST(Opening, ACrateWithoutLootIsNotOpenedButTheKeyWears) {
  OpenWorld w;
  const ecs::Entity e = w.character(holding(key(KeyType::bronze, 5)), firing(NormalAction::Opening));
  const ecs::Entity crate = w.crate({52.0f, 50.0f}, KeyType::bronze, false);
  w.run();
  EXPECT_FALSE(w.opened(crate));
  EXPECT_FLOAT_EQ(w.health(crate), 40.0f);
  EXPECT_TRUE(w.quests().empty());
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 4);
}

TEST(Opening, AKeyOfDurabilityOneBreaksEvenUnderTheCrownHat) {
  random::seed_thread_generator(1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    OpenWorld w;
    inventory::InventoryComponent inventory = holding(key(KeyType::bronze, 1));
    wear_hat(inventory, kCrownHat);
    const ecs::Entity e = w.character(std::move(inventory), firing(NormalAction::Opening));
    w.crate({52.0f, 50.0f}, KeyType::bronze);
    w.run();
    EXPECT_FALSE(w.inventory(e).grid.slots[0].stack.has_value());
    EXPECT_EQ(w.broken_notices(e), std::vector<inventory::ItemType>{kBronzeKey});
    EXPECT_EQ(w.broken().size(), 1u);
  }
}

TEST(Opening, TheKeyLeavingTheHandSkipsTheAttempt) {
  OpenWorld w;
  inventory::InventoryComponent inventory = holding(key(KeyType::bronze, 5));
  inventory.active_index.value = 1;
  const ecs::Entity e = w.character(std::move(inventory), firing(NormalAction::Opening));
  const ecs::Entity crate = w.crate({52.0f, 50.0f}, KeyType::bronze);
  w.run();
  EXPECT_FALSE(w.opened(crate));
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.0);
}

}  // namespace opening_cases
}  // namespace velmoran::modules::character
