// The reward system: when it asks for an account's rewards, and what each
// reward of a `Rewards` answer gives (and refuses to give).
#include "modules/authentication/systems/rewards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/gameworld/log_capture.h"
#include "modules/authentication/chest_world.h"

namespace velmoran::modules::authentication {
namespace reward_cases {

using testing::ChestWorld;
namespace item = inventory::item;

Reward reward(std::string ty, std::string data) { return Reward{"remote-account", std::move(ty), std::move(data)}; }

response::Rewards rewards_for(ecs::Entity entity, std::vector<Reward> list) {
  return response::Rewards{Outcome<std::vector<Reward>>::done(std::move(list)), entity};
}

struct RewardWorld {
  ChestWorld w;
  RewardSystem system;
  ecs::ReaderId adds, drops, analytics;

  explicit RewardWorld(float drop_speed = 0.0f, std::size_t queue_capacity = 64)
      : w(queue_capacity), system(drop_speed, &w.database) {
    ecs::ensure_access<RewardSystem>(w.world);
    adds = w.world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
    drops = w.world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    analytics = w.world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().register_reader();
    w.tick(system);  // the system's cursors start here
  }
  void tick(std::vector<RepositoryResponse> answers = {}) { w.tick(system, std::move(answers)); }
  void spawned(ecs::Entity entity, bool signed_in = true) {
    network::PlayerSpawnedEvent event;
    event.entity = entity;
    if (signed_in) event.user = w.world.fetch<AuthCache>().users.at(w.world.get<AuthenticationComponent>(entity)->user_id).data;
    w.world.fetch_mut<ecs::EventChannel<network::PlayerSpawnedEvent>>().write(std::move(event));
  }
  template <class E>
  std::vector<E> events(ecs::ReaderId reader) {
    auto span = w.world.fetch<ecs::EventChannel<E>>().read(reader);
    return {span.begin(), span.end()};
  }
};

// One notification asks for the rewards of the first live player of a cached
// account; spawns ask for every signed-in player.
TEST(RewardRequests, GoToTheFirstLivePlayerOfTheAccount) {
  RewardWorld s;
  const ecs::Entity dead = s.w.player("guest:1");
  const ecs::Entity first_live = s.w.player("guest:1");
  (void)s.w.player("guest:1");
  s.w.world.delete_entity(dead);  // still first in its account's list
  const ecs::Entity gone = s.w.player("guest:2");
  s.w.world.delete_entity(gone);
  s.w.world.maintain();

  struct Case {
    const char* channel;
    const char* data;
    std::optional<ecs::Entity> asked_for;
  };
  const Case cases[] = {
      {"reward", R"({"uid": "guest:1"})", first_live},
      {"reward", R"(["guest:1"])", first_live},
      {"reward", R"({"uid": "guest:2"})", std::nullopt},  // no live entity
      {"reward", R"({"uid": "guest:9"})", std::nullopt},  // not cached
      {"Reward", R"({"uid": "guest:1"})", std::nullopt},
      {"rewards", R"({"uid": "guest:1"})", std::nullopt},
      {"reward", R"({"uid": "guest:1"} !)", std::nullopt},
      {"reward", R"({"id": "guest:1"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.data);
    s.w.world.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>().write({c.data, c.channel});
    s.tick();
    const auto asked = s.w.sent_of<request::TakeRewards>();
    ASSERT_EQ(asked.size(), c.asked_for ? 1u : 0u);
    if (!c.asked_for) continue;
    EXPECT_EQ(asked[0].entity, *c.asked_for);
    EXPECT_EQ(asked[0].uid, "guest:1");
    EXPECT_EQ(asked[0].session_token, "tok-guest:1");
  }

  const ecs::Entity guest = s.w.world.create_entity();
  s.spawned(first_live);
  s.spawned(guest, false);
  s.tick();
  const auto asked = s.w.sent_of<request::TakeRewards>();
  ASSERT_EQ(asked.size(), 1u) << "a spawn without an account asks nothing";
  EXPECT_EQ(asked[0].entity, first_live);
}

// One reward per answer: what it gives, and what a refused one leaves.
TEST(RewardAnswers, EachKindGivesWhatItHoldsAndRefusesWhatItMustNot) {
  const std::string sword = std::to_string(item::Sword), log = std::to_string(item::Log);
  struct Case {
    Reward given;
    std::vector<std::int32_t> coins;  // the ChangeCoins amounts sent
    std::vector<std::uint64_t> adds;  // the counts of the stacks added
    std::size_t analytics;
    const char* logged;  // a text of the error line, or nothing
  };
  const std::vector<Case> cases = {
      {reward("coins", R"({"count": 250})"), {250}, {}, 1, nullptr},
      {reward("coins", "[2147483647]"), {2147483647}, {}, 1, nullptr},
      {reward("coins", R"({"count": -5})"), {}, {}, 0, "outside 0..2147483647"},
      {reward("coins", R"({"count": 2147483648})"), {}, {}, 0, "outside 0..2147483647"},
      {reward("coins", R"({"count": 4294967546})"), {}, {}, 0, "outside 0..2147483647"},
      {reward("coins", R"({"count": 5.0})"), {}, {}, 0, nullptr},
      {reward("Coins", R"({"count": 5})"), {}, {}, 0, nullptr},
      {reward("item", R"({"id": )" + sword + R"(, "count": 3})"), {}, {1, 1, 1}, 1, nullptr},
      {reward("item", "[" + log + ", 40]"), {}, {40}, 1, nullptr},
      {reward("item", R"({"id": 27, "count": 1})"), {}, {}, 0, nullptr},
      {reward("item", R"({"id": 4294967297, "count": 1})"), {}, {}, 0, nullptr},
      {reward("item", "{}"), {}, {}, 0, "Can't parse reward data: {}, err: missing field `id`"},
      {reward("item", R"({"id": )" + log + R"(, "count": 10001})"), {}, {}, 0, "above 10000"},
      {reward("item", R"({"id": )" + log + R"(, "count": 10000})"), {}, {10000}, 1, nullptr},
      {reward("item", R"({"id": )" + log + R"(, "count": -2})"), {}, {}, 0, nullptr},
      {reward("item", R"({"id": )" + log + R"(, "count": 0})"), {}, {}, 1, nullptr},
      {reward("quest", R"({"coin": -5})"), {}, {}, 0, "outside 0..2147483647"},
      {reward("quest", R"({"log": 10001})"), {}, {}, 0, "above 10000"},
      {reward("other", "{}"), {}, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.ty + " " + c.given.data);
    RewardWorld s;
    const ecs::Entity player = s.w.player("guest:1");
    velmoran::testing::LogCapture log_capture;
    s.tick({rewards_for(player, {c.given})});
    std::vector<std::int32_t> coins;
    for (const auto& change : s.w.sent_of<request::ChangeCoins>()) {
      EXPECT_EQ(change.uid, "guest:1");
      EXPECT_EQ(change.entity, player);
      EXPECT_FALSE(change.set);
      EXPECT_NE(change.operation_id, 0u);
      coins.push_back(change.amount);
    }
    EXPECT_EQ(coins, c.coins);
    std::vector<std::uint64_t> adds;
    std::set<std::string> identities;
    for (const auto& add : s.events<inventory::InventoryAddEvent>(s.adds)) {
      EXPECT_EQ(add.reason, "backend_reward");
      EXPECT_EQ(add.entity, player);
      EXPECT_TRUE(add.drop_overflow);
      EXPECT_EQ(add.stack.source, "guest:1");
      adds.push_back(add.stack.count);
      identities.insert(add.stack.uuid);
    }
    EXPECT_EQ(adds, c.adds);
    EXPECT_EQ(identities.size(), adds.size()) << "every stack its own identity";
    const auto analytics = s.events<accounts::AnalyticsEvent>(s.analytics);
    EXPECT_EQ(analytics.size(), c.analytics);
    for (const auto& event : analytics) EXPECT_EQ(event.name, "player_get_reward");
    const std::string text = log_capture.text();
    if (c.logged != nullptr) {
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
      EXPECT_NE(text.find("error|velmoran::modules::authentication::reward|"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("error|"), std::string::npos) << text;
    }
  }
}

TEST(RewardAnswers, AQuestMixGivesCoinsAndItemsAndDropsWhatDoesNotFit) {
  RewardWorld s(2.0f);
  const ecs::Entity player = s.w.player("guest:1");
  ::testing::internal::CaptureStdout();
  s.tick({rewards_for(player, {reward("quest", R"({"coin": 50, "sword": 1, "no such thing": 3})")})});
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Try to deserialize quest reward"), std::string::npos);
  std::size_t rewarding = 0;
  for (auto at = printed.find("Rewarding"); at != std::string::npos; at = printed.find("Rewarding", at + 1)) ++rewarding;
  EXPECT_EQ(rewarding, 2u) << printed;
  const auto coins = s.w.sent_of<request::ChangeCoins>();
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_EQ(coins[0].amount, 50);
  std::size_t swords = 0;
  for (const auto& slot : s.w.world.get<inventory::InventoryComponent>(player)->grid.slots) {
    if (slot.stack && slot.stack->kind() == item::Sword) swords += slot.stack->count;
  }
  EXPECT_EQ(swords, 1u);
  EXPECT_TRUE(s.events<accounts::AnalyticsEvent>(s.analytics).empty()) << "quest rewards report no usage event";

  // A full inventory: the logs that do not fit fly off at the drop speed, facing the player's way.
  auto* inventory = s.w.world.get_mut<inventory::InventoryComponent>(player);
  for (auto& slot : inventory->grid.slots) {
    slot.stack = inventory::make_item_stack(inventory::item_info_cloned(s.w.database, item::Sword), 1);
  }
  auto* transform = s.w.world.get_mut<TransformComponent>(player);
  transform->position.value = {3.0f, 4.0f};
  transform->rotation.value = 0.5f;
  s.tick({rewards_for(player, {reward("quest", R"({"log": 7})")})});
  const auto drops = s.events<drop::DropEvent>(s.drops);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].stack.count, 7u);
  EXPECT_EQ(drops[0].entity, player);
  EXPECT_FLOAT_EQ(drops[0].position.x, 3.0f);
  EXPECT_FLOAT_EQ(drops[0].direction.x, std::cos(0.5f) * 2.0f);
  EXPECT_FLOAT_EQ(drops[0].direction.y, std::sin(0.5f) * 2.0f);
}

// An entry named after a weapon skin unlocks it for the account (stored, no
// news), is worn at once and shows on the item in hand; an item kind name
// that is also a skin's acts twice.
TEST(RewardAnswers, AQuestRewardUnlocksTheWeaponSkinsItNames) {
  RewardWorld s;
  auto& skins = s.w.world.fetch_mut<appearance::WeaponSkins>();
  skins.entries["goldenblade"] = appearance::WeaponSkin{4, item::Sword};
  skins.entries["log"] = appearance::WeaponSkin{2, item::Log};
  const ecs::Entity player = s.w.player("guest:1");
  s.w.world.insert(player, accounts::AppearanceComponent{});
  s.w.world.get_mut<inventory::InventoryComponent>(player)->active_item_type.set(item::Sword);
  const ecs::ReaderId unlocks = s.w.world.fetch_mut<ecs::EventChannel<UnlockEvent>>().register_reader();
  ::testing::internal::CaptureStdout();
  s.tick({rewards_for(player, {reward("quest", R"({"goldenblade": 1, "log": 3, "silverblade": 1, "sword": 0})")})});
  (void)::testing::internal::GetCapturedStdout();
  std::vector<UnlockEvent> events;
  for (const UnlockEvent& e : s.w.world.fetch<ecs::EventChannel<UnlockEvent>>().read(unlocks)) events.push_back(e);
  ASSERT_EQ(events.size(), 2u);
  for (const UnlockEvent& e : events) {
    EXPECT_EQ(e.entity, player);
    EXPECT_FALSE(e.notify);
    EXPECT_TRUE(e.persist);
  }
  const auto& worn = s.w.world.get<accounts::AppearanceComponent>(player)->weapon_skins;
  EXPECT_EQ(worn.at(item::Sword), 4);
  EXPECT_EQ(worn.at(item::Log), 2);
  const auto& held = s.w.world.get<inventory::InventoryComponent>(player)->active_item_skin_idx;
  EXPECT_EQ(held.get(), 4u);
  EXPECT_TRUE(held.dirty);
  std::size_t logs = 0;
  for (const auto& slot : s.w.world.get<inventory::InventoryComponent>(player)->grid.slots) {
    if (slot.stack && slot.stack->kind() == item::Log) logs += slot.stack->count;
  }
  EXPECT_EQ(logs, 3u) << "the log entry is an item too";
}

// A player who dies and spawns again while its rewards are on their way gets
// them in its new life; the new life's own request brings nothing twice.
TEST(RewardAnswers, ARespawnAfterTheRequestStillGetsTheRewardsOnce) {
  RewardWorld s;
  const ecs::Entity first = s.w.player("guest:1");
  s.spawned(first);
  s.tick();
  ASSERT_EQ(s.w.sent_of<request::TakeRewards>().size(), 1u);

  s.w.remove(first);
  const ecs::Entity second = s.w.player("guest:1");
  s.spawned(second);
  s.tick();
  ASSERT_EQ(s.w.sent_of<request::TakeRewards>().size(), 1u);

  const std::string log = std::to_string(item::Log);
  s.tick({rewards_for(first, {reward("coins", R"({"count": 100})"), reward("item", "[" + log + ", 5]")}),
          response::Rewards{Outcome<std::vector<Reward>>::empty(), second}});
  const auto coins = s.w.sent_of<request::ChangeCoins>();
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_EQ(coins[0].uid, "guest:1");
  EXPECT_EQ(coins[0].amount, 100);
  EXPECT_EQ(coins[0].entity, second);
  const auto adds = s.events<inventory::InventoryAddEvent>(s.adds);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].entity, second);

  // A later life asks again; what was taken does not come back.
  s.w.remove(second);
  const ecs::Entity third = s.w.player("guest:1");
  s.spawned(third);
  s.tick();
  s.tick({response::Rewards{Outcome<std::vector<Reward>>::empty(), third}});
  EXPECT_TRUE(s.w.sent_of<request::ChangeCoins>().empty());
  EXPECT_TRUE(s.events<inventory::InventoryAddEvent>(s.adds).empty());
}

// An account whose player left before its rewards came (or waits as a
// spectator): the coins go to the account at once; the items, the quest
// items and the weapon skins are kept by the store for its next spawn, whose
// request hands them out as any rewards.
TEST(RewardAnswers, WhatNoLivePlayerCanTakeIsKeptForTheAccountsNextSpawn) {
  const std::string log = std::to_string(item::Log);
  const std::vector<Reward> taken = {reward("coins", R"({"count": 100})"), reward("item", "[" + log + ", 5]"),
                                     reward("quest", R"({"coin": 20, "log": 3, "goldenblade": 1, "sword": 0})")};
  const std::vector<Reward> kept = {reward("item", "[" + log + ", 5]"),
                                    reward("quest", R"({"goldenblade":1,"log":3})")};
  for (const bool spectator : {false, true}) {
    SCOPED_TRACE(spectator ? "waits as a spectator" : "left");
    RewardWorld s;
    s.w.world.fetch_mut<appearance::WeaponSkins>().entries["goldenblade"] = appearance::WeaponSkin{4, item::Sword};
    const ecs::ReaderId unlocks = s.w.world.fetch_mut<ecs::EventChannel<UnlockEvent>>().register_reader();
    const ecs::Entity first = s.w.player("guest:1");
    s.spawned(first);
    s.tick();
    ASSERT_EQ(s.w.sent_of<request::TakeRewards>().size(), 1u);
    if (spectator) {
      const ecs::Entity watching = s.w.world.create_entity();
      s.w.world.insert(watching, entities::EntityTypeComponent{entities::EntityType::Spectator});
      s.w.world.insert(watching, AuthenticationComponent{"guest:1"});
      s.w.world.fetch_mut<AuthCache>().users.at("guest:1").entities.push_back(watching);
    }
    s.w.remove(first);

    ::testing::internal::CaptureStdout();
    s.tick({rewards_for(first, taken)});
    std::vector<std::int32_t> coins;
    std::vector<request::KeepRewards> keeps;
    for (auto& r : s.w.sent()) {
      if (const auto* change = std::get_if<request::ChangeCoins>(&r)) coins.push_back(change->amount);
      if (auto* keep = std::get_if<request::KeepRewards>(&r)) keeps.push_back(std::move(*keep));
    }
    EXPECT_EQ(coins, (std::vector<std::int32_t>{100, 20}));
    ASSERT_EQ(keeps.size(), 1u);
    EXPECT_EQ(keeps[0].uid, "guest:1");
    EXPECT_EQ(keeps[0].session_token, "tok-guest:1");
    EXPECT_EQ(keeps[0].rewards, kept);
    EXPECT_TRUE(s.events<inventory::InventoryAddEvent>(s.adds).empty());
    EXPECT_TRUE(s.w.world.fetch<ecs::EventChannel<UnlockEvent>>().read(unlocks).empty());

    // The next spawn takes them from the store; they are given as any rewards, and kept no more.
    const ecs::Entity next = s.w.player("guest:1");
    s.spawned(next);
    s.tick();
    ASSERT_EQ(s.w.sent_of<request::TakeRewards>().size(), 1u);
    s.tick({rewards_for(next, keeps[0].rewards)});
    (void)::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(s.w.sent().empty()) << "no coins twice, nothing kept again";
    const auto adds = s.events<inventory::InventoryAddEvent>(s.adds);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entity, next);
    EXPECT_EQ(adds[0].stack.count, 5u);
    std::uint64_t logs = 0;
    for (const auto& slot : s.w.world.get<inventory::InventoryComponent>(next)->grid.slots) {
      if (slot.stack && slot.stack->kind() == item::Log) logs += slot.stack->count;
    }
    EXPECT_EQ(logs, 3u) << "the quest's logs";
    const auto skins = s.w.world.fetch<ecs::EventChannel<UnlockEvent>>().read(unlocks);
    ASSERT_EQ(skins.size(), 1u);
    EXPECT_EQ(skins[0].entity, next);
    EXPECT_EQ(skins[0].unlockable, (Unlockable{unlockable::ItemSkin{item::Sword, 4}}));
  }
}

// A full repository queue loses no coins: the request waits and goes first
// on the next run, with the operation id it was made with.
TEST(RewardAnswers, AFullQueueKeepsTheCoinRequestForTheNextRun) {
  RewardWorld s(0.0f, 1);
  const ecs::Entity player = s.w.player("guest:1");
  ASSERT_EQ(s.w.queue->push(request::Ping{"filler"}), SendStatus::sent);
  s.tick({rewards_for(player, {reward("coins", "[7]"), reward("coins", "[8]")})});
  ASSERT_EQ(s.w.sent().size(), 1u) << "only the filler";
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 2; ++i) {
    s.tick();
    auto sent = s.w.sent_of<request::ChangeCoins>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].amount, 7 + i) << "in the order they were made";
    ids.push_back(sent[0].operation_id);
  }
  EXPECT_NE(ids[0], 0u);
  EXPECT_NE(ids[0], ids[1]);
}

}  // namespace reward_cases
}  // namespace velmoran::modules::authentication
