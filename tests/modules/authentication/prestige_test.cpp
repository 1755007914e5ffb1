// Prestige: which requests count, the cache reset and the skins asked for,
// the answers (kicks on acceptance, the record put back on a refusal), and
// the rank progress around a prestige.
#include "modules/authentication/systems/prestige.h"

#include <gtest/gtest.h>

#include "modules/authentication/progression_world.h"
#include "modules/authentication/systems/rank.h"

namespace velmoran::modules::authentication {
namespace prestige_cases {

using entities::EntityType;
using testing::ProgressionWorld;

struct PrestigeWorld : ProgressionWorld {
  PrestigeSystem system{60};
  ecs::Entity spectator, player;

  explicit PrestigeWorld(std::int32_t level = 60, std::int32_t prestige = 0, std::size_t capacity = 64)
      : ProgressionWorld(capacity) {
    auto data = account("guest:p");
    data.level = level;
    data.experience = 700;
    data.prestige = prestige;
    data.unlocked_item_skins[1] = {2};
    spectator = sign_in(data, EntityType::Spectator);
    player = sign_in(data, EntityType::Player);
    auto& skins = world.fetch_mut<appearance::WeaponSkins>().entries;
    skins["owned"] = {2, 1, false, true, false};
    skins["free"] = {3, 1, false, true, false};
    skins["premium"] = {4, 1, false, true, true};
    skins["official"] = {5, 1, true, true, false};
    skins["open"] = {6, 1, false, false, false};
  }
  void tick() {
    system.run(world);
    clear_answers();
    clear_received();
  }
  CachedUser& p() { return user("guest:p"); }
  void ask(ecs::Entity e) { receive(e, protos::RequestPrestige{}); }
  std::vector<request::IncreasePrestige> requests() {
    std::vector<request::IncreasePrestige> out;
    for (auto& r : sent()) {
      if (auto* increase = std::get_if<request::IncreasePrestige>(&r)) out.push_back(*increase);
    }
    return out;
  }
  void answer_code(Outcome<bool> result, ecs::Entity e) { answer({response::PrestigeIncreased{"guest:p", e, result}}); }
};

TEST(Prestige, OnlyASpectatorAtTheLevelBelowTheLastPrestigeIsHeard) {
  struct Case {
    const char* what;
    std::int32_t level, prestige;
    bool from_player;
    bool heard;
  };
  const std::vector<Case> cases = {
      {"level 60", 60, 0, false, true},
      {"level 59", 59, 0, false, false},
      {"prestige 13", 60, 13, false, true},
      {"prestige 14", 60, 14, false, false},
      {"a player", 60, 0, true, false},
  };
  for (const auto& c : cases) {
    PrestigeWorld w(c.level, c.prestige);
    w.ask(c.from_player ? w.player : w.spectator);
    w.ask(c.from_player ? w.player : w.spectator);  // twice in one tick
    w.tick();
    const auto requests = w.requests();
    ASSERT_EQ(requests.size(), c.heard ? 1u : 0u) << c.what;
    EXPECT_EQ(w.p().prestige_pending, c.heard) << c.what;
    EXPECT_EQ(w.p().data.level, c.heard ? 0 : c.level) << c.what;
    EXPECT_EQ(w.p().data.prestige, c.prestige + (c.heard ? 1 : 0)) << c.what;
    const auto analytics = w.analytics();
    ASSERT_EQ(analytics.size(), c.heard ? 1u : 0u) << c.what;
    if (!c.heard) continue;
    EXPECT_EQ(w.p().data.experience, 0);
    EXPECT_EQ(requests[0].uid, "guest:p");
    EXPECT_EQ(requests[0].session_token, "token-guest:p");
    EXPECT_EQ(requests[0].entity, w.spectator);
    EXPECT_NE(requests[0].operation_id, 0u);
    EXPECT_EQ(requests[0].skin_ids, (std::vector<std::int32_t>{3})) << "locked, free, not official-only, not owned";
    EXPECT_EQ(requests[0].item_kinds, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(analytics[0].name, "increased_prestige");
    EXPECT_EQ(analytics[0].properties.at("level"), std::to_string(c.prestige + 2));
    EXPECT_TRUE(w.kicks().empty()) << "nobody leaves before the store answers";

    w.ask(w.spectator);  // again while the first waits for the store
    w.tick();
    EXPECT_TRUE(w.requests().empty()) << c.what;
  }
}

TEST(Prestige, ARequestResentAfterAReconnectIsIgnored) {
  PrestigeWorld w;
  w.ask(w.spectator);
  w.tick();
  ASSERT_EQ(w.requests().size(), 1u);
  // The client comes back before the store answered: its login brings the
  // account as the store still has it (level 60, prestige 0).
  auto stored = ProgressionWorld::account("guest:p");
  stored.level = 60;
  const ecs::Entity again = w.sign_in(stored, EntityType::Spectator);
  w.ask(again);
  w.tick();
  EXPECT_TRUE(w.requests().empty());
  w.answer_code(Outcome<bool>::done(false), w.spectator);
  w.tick();
  EXPECT_EQ(w.kicks().size(), 4u) << "the asking entity twice, the two others once";
  w.ask(again);
  w.tick();
  EXPECT_TRUE(w.requests().empty()) << "level 0 now";
}

TEST(Prestige, AUserOwningEverySkinAsksForNone) {
  PrestigeWorld w;
  w.p().data.unlocked_item_skins[1] = {2, 3};
  w.ask(w.spectator);
  w.tick();
  const auto requests = w.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].skin_ids.empty());
  EXPECT_TRUE(requests[0].item_kinds.empty());
}

TEST(Prestige, TheAnswerKicksOrPutsTheRecordBack) {
  struct Case {
    const char* what;
    Outcome<bool> result;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"code 0", Outcome<bool>::done(false), true},
      {"code 1", Outcome<bool>::done(true), true},
      {"code 2 (not stored)", Outcome<bool>::empty(), false},
      {"code 3 (refused)", Outcome<bool>::failed(), false},
  };
  for (const auto& c : cases) {
    PrestigeWorld w;
    w.p().best_level = 61;
    w.p().best_experience = 5;
    w.p().best_entity = w.player;
    w.p().progress_state = 1;  // progress not reported yet
    w.ask(w.spectator);
    w.tick();
    w.answer_code(c.result, w.spectator);
    w.tick();
    EXPECT_FALSE(w.p().prestige_pending) << c.what;
    const auto kicks = w.kicks();
    if (c.accepted) {
      EXPECT_EQ(w.p().data.level, 0) << c.what;
      EXPECT_EQ(w.p().data.prestige, 1) << c.what;
      ASSERT_EQ(kicks.size(), 3u) << c.what << ": the asking entity twice, the other once";
      for (const auto& kick : kicks) EXPECT_EQ(kick.reason, "Prestige logged out.");
      EXPECT_EQ(kicks[0].entity, w.spectator);
      EXPECT_EQ(w.p().progress_state, 0) << "the progress before the prestige is gone with it";
    } else {
      EXPECT_TRUE(kicks.empty()) << c.what;
      EXPECT_EQ(w.p().data.level, 60) << c.what;
      EXPECT_EQ(w.p().data.experience, 700) << c.what;
      EXPECT_EQ(w.p().data.prestige, 0) << c.what;
      EXPECT_EQ(w.p().best_level, 61) << c.what << ": the unreported progress is kept";
      EXPECT_EQ(w.p().progress_state, 1) << c.what;
    }
  }
}

TEST(Prestige, AnAnswerForAConnectionThatLeftChangesNothing) {
  PrestigeWorld w;
  w.ask(w.spectator);
  w.tick();
  UserCache users = UserCache::of(w.world);
  (void)detach_user_on_logout(users, w.spectator);
  w.world.delete_entity(w.spectator);
  w.world.maintain();
  w.answer_code(Outcome<bool>::done(false), w.spectator);
  w.tick();
  EXPECT_TRUE(w.kicks().empty());
  EXPECT_TRUE(w.p().prestige_pending);
}

TEST(Prestige, ARankAnswerSentBeforeThePrestigeDoesNotGiveTheLevelBack) {
  PrestigeWorld w;
  RankSystem rank(RankSettings{*compile_formula("0"), 0.0, 0.0});
  // A report of level 60 is in flight when the prestige is asked for.
  w.p().rank_sync_in_flight = true;
  w.ask(w.spectator);
  w.tick();
  ASSERT_TRUE(w.p().prestige_pending);

  // The store answers the report (applied before the prestige), then the prestige.
  w.answer({response::RankChanged{"guest:p", w.player, Outcome<RankValue>::done({60, 800})},
            response::PrestigeIncreased{"guest:p", w.spectator, Outcome<bool>::done(false)}});
  rank.run(w.world);
  w.system.run(w.world);
  w.clear_answers();
  EXPECT_EQ(w.p().data.level, 0);
  EXPECT_FALSE(w.p().rank_sync_in_flight) << "the answer still ends the report";
  EXPECT_TRUE(w.reached().empty());

  // Until the kicks land, an old entity may still record its level 60: it
  // is not reported; a new entity's progress is.
  (void)w.sent();
  w.p().best_level = 60;
  w.p().best_entity = w.player;
  w.p().progress_state = 1;
  rank.run(w.world);
  for (const auto& r : w.sent()) EXPECT_FALSE(std::holds_alternative<request::ChangeRank>(r));
  EXPECT_EQ(w.p().progress_state, 0);
  const ecs::Entity fresh = w.sign_in(ProgressionWorld::account("guest:p"), EntityType::Player);
  w.p().best_level = 2;
  w.p().best_entity = fresh;
  w.p().progress_state = 1;
  rank.run(w.world);
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<request::ChangeRank>(sent[0]).level, 2);

  // The old entities still hold level 60 until the kicks land: what they
  // record must not go out over the reset rank while the prestige waits.
  PrestigeWorld pending;
  pending.ask(pending.spectator);
  pending.tick();
  pending.p().best_level = 60;
  pending.p().best_entity = pending.player;
  pending.p().progress_state = 1;
  RankSystem pending_rank(RankSettings{*compile_formula("0"), 0.0, 0.0});
  pending_rank.run(pending.world);
  for (const auto& r : pending.sent()) EXPECT_FALSE(std::holds_alternative<request::ChangeRank>(r));
}

TEST(Prestige, ARefusedPrestigeTakesTheRankAnsweredMeanwhile) {
  PrestigeWorld w;
  RankSystem rank(RankSettings{*compile_formula("0"), 0.0, 0.0});
  w.p().rank_sync_in_flight = true;
  w.ask(w.spectator);
  w.tick();
  w.answer({response::RankChanged{"guest:p", w.player, Outcome<RankValue>::done({61, 3})},
            response::PrestigeIncreased{"guest:p", w.spectator, Outcome<bool>::empty()}});
  rank.run(w.world);
  w.system.run(w.world);
  EXPECT_EQ(w.p().data.level, 61);
  EXPECT_EQ(w.p().data.experience, 3);
  EXPECT_EQ(w.p().data.prestige, 0);
  EXPECT_FALSE(w.p().prestige_pending);

  // The same answers met by the two systems in the other order.
  PrestigeWorld other;
  RankSystem other_rank(RankSettings{*compile_formula("0"), 0.0, 0.0});
  other.p().rank_sync_in_flight = true;
  other.ask(other.spectator);
  other.tick();
  other.answer({response::RankChanged{"guest:p", other.player, Outcome<RankValue>::done({61, 3})},
                response::PrestigeIncreased{"guest:p", other.spectator, Outcome<bool>::empty()}});
  other.system.run(other.world);
  other_rank.run(other.world);
  EXPECT_EQ(other.p().data.level, 61);
  EXPECT_EQ(other.p().data.prestige, 0);
  EXPECT_FALSE(other.p().rank_sync_in_flight);
}

TEST(Prestige, AFullQueueKeepsTheRequestForTheNextTick) {
  PrestigeWorld w(60, 0, 1);
  ASSERT_EQ(w.queue->push(request::Ping{"filler"}), SendStatus::sent);
  w.ask(w.spectator);
  w.tick();
  EXPECT_EQ(w.system.waiting().size(), 1u);
  EXPECT_TRUE(w.p().prestige_pending);
  (void)w.sent();
  w.tick();
  EXPECT_EQ(w.requests().size(), 1u);
  EXPECT_TRUE(w.system.waiting().empty());
}

TEST(Prestige, TheRequiredLevelDefaultsToTheLevelCap) {
  struct Case {
    const char* json;
    std::int32_t level;
  };
  for (const Case& c : {Case{R"({})", 30}, Case{R"({"entities": {"player": {"exp": {"level_max": 60}}}})", 60},
                        Case{R"({"entities": {"player": {"exp": {"level_max": "high"}}}})", 30}}) {
    EXPECT_EQ(PrestigeSystem(*Config::from_json_text(c.json)).required_level(), c.level) << c.json;
  }
}

}  // namespace prestige_cases
}  // namespace velmoran::modules::authentication
