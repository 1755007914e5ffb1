// The stealth step on a small world of players: the trade mode, hits, the
// invisibility potion, the thief hat by day and night, the disguise hat and
// the illusion hat, with and without the lock.
#include "modules/visibility/systems/visibility_hat.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/argconfig/config.h"

namespace velmoran::modules::visibility {
namespace visibility_hat_cases {

using inventory::ItemActionKind;
using inventory::ItemType;

constexpr double kDelta = 0.05;

inventory::ItemInfo record(ItemType kind, ItemActionKind action) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 1;
  info.item_action.kind = action;
  return info;
}

inventory::ItemsDatabase database_with_hand(ItemActionKind hand_action) {
  inventory::ItemsDatabase database;
  database.records[inventory::item::Hand] = record(inventory::item::Hand, hand_action);
  return database;
}

Config timeouts(float thief, float disguise) {
  return *Config::from_json_text(
      fmt::format(R"({{"hats": {{"thiefhat": {{"timeout": {}}}, "disguisehat": {{"timeout": {}}}}}}})", thief,
                  disguise));
}

struct Player {
  std::optional<ItemType> hat{};
  float visibility = 1.0f;
  double last_reveal = 0.0;
  bool locked = false;
  Vec2 move{};
  bool primary = false;
  std::optional<ItemActionKind> held{};  // the active slot's item, none for an empty slot
  bool building = false;
};

struct StealthWorld {
  ecs::World world;
  inventory::ItemsDatabase database;
  VisibilityHatSystem system;

  explicit StealthWorld(Config config = timeouts(0, 0), ItemActionKind hand_action = ItemActionKind::meleeweapon)
      : database(database_with_hand(hand_action)), system(config, database) {
    world.register_component<VisibilityComponent>();
    world.register_component<character::InputComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<building::BuilderComponent>();
    world.register_component<invisiblepotion::InvisiblePotionComponent>();
    world.register_component<illusionhat::IllusionHatComponent>();
    world.insert_resource(core::gameworld::Time{0.0, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(damage::DamageEvents{});
    world.insert_resource(gamemode::GameModeResource{});
    night();
  }

  void night() { world.insert_resource(environment::DayTime{.hour = 22, .night_start = 20, .night_end = 6}); }
  void day() { world.insert_resource(environment::DayTime{.hour = 12, .night_start = 20, .night_end = 6}); }

  ecs::Entity add(const Player& p) {
    const ecs::Entity e = world.create_entity();
    VisibilityComponent v;
    v.visibility.value = p.visibility;
    v.last_reveal = p.last_reveal;
    v.locked = p.locked;
    world.insert(e, v);
    character::InputComponent input;
    input.move = p.move;
    input.primary_action = p.primary;
    world.insert(e, input);
    inventory::InventoryComponent inventory;
    if (p.hat) inventory.hat_slot.value.stack = inventory::make_item_stack(record(*p.hat, ItemActionKind::hat), 1);
    if (p.held) inventory.grid.slots[0].stack = inventory::make_item_stack(record(1, *p.held), 1);
    world.insert(e, std::move(inventory));
    building::BuilderComponent builder;
    if (p.building) builder.requests.push_back({});
    world.insert(e, std::move(builder));
    world.maintain();  // joins see the entities living as of the last maintenance
    return e;
  }

  void tick() {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = kDelta;
    time.total += kDelta;
    system.run(world);
  }
  double now() const { return world.fetch<core::gameworld::Time>().total; }
  const VisibilityComponent& v(ecs::Entity e) const { return *world.get<VisibilityComponent>(e); }
  VisibilityComponent& v_mut(ecs::Entity e) { return *world.get_mut<VisibilityComponent>(e); }
  void hit(ecs::Entity from, ecs::Entity to) {
    damage::DamageEvent event;
    event.from = from;
    event.to = to;
    world.fetch_mut<damage::DamageEvents>().events.push_back(std::move(event));
  }
};

constexpr ItemType kThief = inventory::item::ThiefHat;
constexpr ItemType kDisguise = inventory::item::DisguiseHat;

TEST(VisibilityHat, TradeModeShowsEveryoneAndNothingElseRuns) {
  for (const bool trade : {true, false}) {
    StealthWorld w;
    if (trade) w.world.insert_resource(gamemode::GameModeResource{gamemode::GameMode::Trade});
    const auto potion = w.add({.visibility = 0.0f});
    w.world.insert(potion, invisiblepotion::InvisiblePotionComponent{.remaining = 10});
    const auto thief = w.add({.hat = kThief, .visibility = 0.0f});
    const auto locked = w.add({.visibility = 0.2f, .locked = true});
    const auto plain = w.add({});
    w.tick();
    if (trade) {
      for (const auto e : {potion, thief, locked}) {
        EXPECT_EQ(w.v(e).visibility.value, 1.0f);
        EXPECT_TRUE(w.v(e).visibility.dirty);
      }
      EXPECT_FALSE(w.v(plain).visibility.dirty);  // already visible: unchanged, not resent
    } else {
      EXPECT_EQ(w.v(potion).visibility.value, 0.0f);
      EXPECT_EQ(w.v(thief).visibility.value, 0.0f);
      EXPECT_EQ(w.v(locked).visibility.value, 0.2f);
    }
  }
}

TEST(VisibilityHat, AHitRevealsBothSidesThatTickThenTheQuietTimeRuns) {
  StealthWorld w(timeouts(1.0f, 1.0f));
  const auto thief = w.add({.hat = kThief, .visibility = 0.0f, .last_reveal = -50});
  const auto victim = w.add({.hat = kDisguise, .visibility = 0.0f, .last_reveal = -50});
  const auto locked = w.add({.hat = kThief, .visibility = 0.0f, .last_reveal = -50, .locked = true});
  // A hit naming a dead entity reveals nobody, not even what now holds its index.
  const auto gone = w.add({});
  w.world.delete_entity(gone);
  w.world.maintain();
  const auto reborn = w.add({.hat = kThief, .visibility = 0.0f, .last_reveal = -50});
  ASSERT_EQ(reborn.index, gone.index);
  w.hit(thief, victim);
  w.hit(locked, gone);
  w.tick();
  EXPECT_EQ(w.v(thief).visibility.value, 1.0f);
  EXPECT_EQ(w.v(victim).visibility.value, 1.0f);
  EXPECT_EQ(w.v(thief).last_reveal, w.now());
  // The lock keeps it hidden, but the hit still starts its quiet time.
  EXPECT_EQ(w.v(locked).visibility.value, 0.0f);
  EXPECT_EQ(w.v(locked).last_reveal, w.now());
  EXPECT_EQ(w.v(reborn).visibility.value, 0.0f);
  EXPECT_EQ(w.v(reborn).last_reveal, -50.0);

  w.world.fetch_mut<damage::DamageEvents>().events.clear();
  const double revealed = w.now();
  while (w.now() - revealed < 0.9) {
    w.tick();
    EXPECT_EQ(w.v(thief).visibility.value, 1.0f) << w.now() - revealed;
  }
  for (int i = 0; i < 3; ++i) w.tick();
  EXPECT_LT(w.v(thief).visibility.value, 1.0f);
}

TEST(VisibilityHat, PotionHidesUnlessOverOrLocked) {
  struct Case {
    const char* name;
    bool expired;
    bool locked;
    float want;
  };
  const Case cases[] = {
      {"running", false, false, 0.0f},
      {"expired: the plain rule shows", true, false, 1.0f},
      {"locked: the plain rule leaves it", false, true, 0.5f},
  };
  for (const Case& c : cases) {
    StealthWorld w;
    const auto e = w.add({.visibility = 0.5f, .locked = c.locked});
    w.world.insert(e, invisiblepotion::InvisiblePotionComponent{.expired = c.expired, .remaining = 1});
    w.tick();
    EXPECT_EQ(w.v(e).visibility.value, c.want) << c.name;
  }
}

TEST(VisibilityHat, ThiefHatAtNightFadesStillAndReturnsWalking) {
  StealthWorld w;
  const auto e = w.add({.hat = kThief});
  // Standing still: from 1 to 0 in one second.
  for (int i = 0; i < 10; ++i) w.tick();
  EXPECT_NEAR(w.v(e).visibility.value, 0.5f, 1e-5);
  for (int i = 0; i < 12; ++i) w.tick();
  EXPECT_EQ(w.v(e).visibility.value, 0.0f);
  w.v_mut(e).visibility.dirty = false;
  w.tick();
  EXPECT_FALSE(w.v(e).visibility.dirty);  // stays 0 without being resent

  // Walking: back at half that rate; above 0.9 it jumps to 1 and the quiet time restarts.
  w.world.get_mut<character::InputComponent>(e)->move = {1, 0};
  for (int i = 0; i < 20; ++i) w.tick();
  EXPECT_NEAR(w.v(e).visibility.value, 0.5f, 1e-5);
  float before_jump = 0.0f;
  for (int i = 0; i < 30 && w.v(e).visibility.value < 1.0f; ++i) {
    before_jump = w.v(e).visibility.value;
    w.tick();
  }
  EXPECT_EQ(w.v(e).visibility.value, 1.0f);
  EXPECT_GT(before_jump, 0.875f - 1e-4f);
  EXPECT_LE(before_jump, 0.9f + 1e-4f);
  EXPECT_EQ(w.v(e).last_reveal, w.now());
}

TEST(VisibilityHat, ThiefHatByDayNeverHidesAndDawnClosesTheGap) {
  StealthWorld w;
  w.day();
  const auto hidden = w.add({.hat = kThief, .visibility = 0.0f});
  const auto still = w.add({.hat = kThief});
  const auto locked = w.add({.hat = kThief, .visibility = 0.0f, .locked = true});
  w.tick();
  EXPECT_NEAR(w.v(hidden).visibility.value, 0.1f, 1e-6);  // k = 2 x 0.05
  w.tick();
  EXPECT_NEAR(w.v(hidden).visibility.value, 0.19f, 1e-6);
  EXPECT_EQ(w.v(still).visibility.value, 1.0f);
  EXPECT_EQ(w.v(locked).visibility.value, 0.0f);
}

TEST(VisibilityHat, ThiefHatPrimaryActionRevealsOnlyWithAnItemThatActs) {
  struct Case {
    const char* name;
    std::optional<ItemActionKind> held;
    ItemActionKind hand;
    bool primary;
    bool revealed;
  };
  const Case cases[] = {
      {"sword", ItemActionKind::meleeweapon, ItemActionKind::none, true, true},
      {"material", ItemActionKind::none, ItemActionKind::meleeweapon, true, false},
      {"empty hand that strikes", std::nullopt, ItemActionKind::meleeweapon, true, true},
      {"empty hand without action", std::nullopt, ItemActionKind::none, true, false},
      {"sword not used", ItemActionKind::meleeweapon, ItemActionKind::meleeweapon, false, false},
  };
  for (const Case& c : cases) {
    StealthWorld w(timeouts(1.0f, 0), c.hand);
    const auto e = w.add({.hat = kThief, .visibility = 0.0f, .last_reveal = -50, .primary = c.primary, .held = c.held});
    w.tick();
    EXPECT_EQ(w.v(e).visibility.value, c.revealed ? 1.0f : 0.0f) << c.name;
    EXPECT_EQ(w.v(e).last_reveal, c.revealed ? w.now() : -50.0) << c.name;
  }
}

TEST(VisibilityHat, DisguiseHatHidesTheIdleAndRevealsTheActive) {
  struct Case {
    const char* name;
    Player player;
    float want;
  };
  const Case cases[] = {
      {"idle fades", {.hat = kDisguise, .visibility = 0.5f, .last_reveal = -50}, 0.45f},
      {"building reveals", {.hat = kDisguise, .visibility = 0.0f, .last_reveal = -50, .building = true}, 1.0f},
      {"walking reveals", {.hat = kDisguise, .visibility = 0.0f, .last_reveal = -50, .move = {0, 0.02f}}, 1.0f},
      {"attacking reveals", {.hat = kDisguise, .visibility = 0.0f, .last_reveal = -50, .primary = true}, 1.0f},
      {"quiet time not over shows", {.hat = kDisguise, .visibility = 0.5f, .last_reveal = 99.5}, 1.0f},
      {"locked stays", {.hat = kDisguise, .visibility = 0.5f, .last_reveal = -50, .locked = true}, 0.5f},
  };
  for (const Case& c : cases) {
    StealthWorld w(timeouts(0, 1.0f));
    const auto e = w.add(c.player);
    w.tick();
    EXPECT_NEAR(w.v(e).visibility.value, c.want, 1e-6) << c.name;
  }
}

TEST(VisibilityHat, OtherHatsFollowTheIllusionHatOrShow) {
  struct Case {
    const char* name;
    std::optional<illusionhat::IllusionHatState> illusion;
    bool locked;
    float want;
  };
  using S = illusionhat::IllusionHatState;
  const Case cases[] = {
      {"no illusion shows", std::nullopt, false, 1.0f},
      {"no illusion, locked stays", std::nullopt, true, 0.3f},
      {"invulnerable hides", S::Invulnerable, false, 0.0f},
      {"invisible hides even locked", S::Invisible, true, 0.0f},
      {"cooldown shows", S::Cooldown, false, 1.0f},
      {"finished shows", S::Finished, false, 1.0f},
  };
  for (const Case& c : cases) {
    StealthWorld w;
    const auto e = w.add({.hat = inventory::item::IllusionHat, .visibility = 0.3f, .locked = c.locked});
    if (c.illusion) w.world.insert(e, illusionhat::IllusionHatComponent{.state = *c.illusion});
    w.tick();
    EXPECT_EQ(w.v(e).visibility.value, c.want) << c.name;
  }
}

TEST(VisibilityHat, EntitiesWithoutInputOrBuilderAreLeftToHits) {
  StealthWorld w;
  const auto e = w.add({.hat = kThief, .visibility = 0.4f});
  w.world.remove<building::BuilderComponent>(e);
  w.tick();
  EXPECT_EQ(w.v(e).visibility.value, 0.4f);
  w.hit(e, e);
  w.tick();
  EXPECT_EQ(w.v(e).visibility.value, 1.0f);
}

TEST(StealthHatSettings, TimeoutsMissingOrNoNumberCountAsZero) {
  struct Case {
    const char* name;
    const char* json;
    float thief, disguise;
  };
  const Case cases[] = {
      {"both set", R"({"hats": {"thiefhat": {"timeout": 2.5}, "disguisehat": {"timeout": 3}}})", 2.5f, 3.0f},
      {"both missing", "{}", 0.0f, 0.0f},
      {"a table and a list", R"({"hats": {"thiefhat": {"timeout": {}}, "disguisehat": {"timeout": [1]}}})", 0.0f,
       0.0f},
      {"words", R"({"hats": {"thiefhat": {"timeout": "soon"}, "disguisehat": {"timeout": true}}})", 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const StealthHatSettings settings = read_stealth_hat_settings(*Config::from_json_text(c.json));
    EXPECT_EQ(settings.thiefhat_timeout, c.thief) << c.name;
    EXPECT_EQ(settings.disguisehat_timeout, c.disguise) << c.name;
  }
}

}  // namespace visibility_hat_cases
}  // namespace velmoran::modules::visibility
