// The rank system: reports of the best progress (one in flight per user,
// forced ones, ones the store failed to write), answers that move the cached
// rank and announce the reached levels that unlock something, logins, and
// the last report of a session going out before its end.
#include "modules/authentication/systems/rank.h"

#include <gtest/gtest.h>

#include "core/gameworld/termination.h"
#include "modules/authentication/progression_world.h"

namespace velmoran::modules::authentication {
namespace rank_cases {

using testing::ProgressionWorld;

struct RankWorld : ProgressionWorld {
  RankSystem system;
  ecs::Entity a, b;

  explicit RankWorld(const char* rank_formula = "100 + level * 10", std::size_t capacity = 64)
      : ProgressionWorld(capacity), system(RankSettings{*compile_formula(rank_formula), 0.0, 0.0}) {
    auto data = account("guest:r");
    data.level = 3;
    data.experience = 40;
    a = sign_in(data);
    b = sign_in(data);
    auto& entries = world.fetch_mut<UnlockedRecipesConfiguration>().entries;
    for (std::int32_t level : {4, 5, 6, 8}) entries[level].ty = level;
    system.setup(world);
  }
  void tick() {
    system.run(world);
    clear_answers();
  }
  CachedUser& r() { return user("guest:r"); }
  void progress(std::int32_t level, std::int32_t experience, std::uint8_t state = 1) {
    r().best_level = level;
    r().best_experience = experience;
    r().best_entity = a;
    r().progress_state = state;
  }
  std::vector<request::ChangeRank> reports() {
    std::vector<request::ChangeRank> out;
    for (auto& request : sent()) {
      if (auto* report = std::get_if<request::ChangeRank>(&request)) out.push_back(*report);
    }
    return out;
  }
  void answer_rank(Outcome<RankValue> rank) { answer({response::RankChanged{"guest:r", a, rank}}); }
};

TEST(RankSystem, AnAnswerRaisingTheRankAnnouncesTheConfiguredLevelsReached) {
  struct Case {
    const char* what;
    RankValue answer;
    std::vector<std::int32_t> reached;
  };
  const std::vector<Case> cases = {
      {"3 to 6", {6, 7}, {4, 5, 6}},
      {"3 to 7: 7 unlocks nothing", {7, 0}, {4, 5, 6}},
      {"3 to 3 with more experience", {3, 90}, {}},
      {"3 to 1: lowered", {1, 0}, {}},
      {"3 to the top of the range", {2147483647, 0}, {4, 5, 6, 8}},
  };
  for (const auto& c : cases) {
    RankWorld w;
    w.r().rank_sync_in_flight = true;
    w.answer_rank(Outcome<RankValue>::done(c.answer));
    w.tick();
    EXPECT_EQ(w.r().data.level, c.answer.level) << c.what;
    EXPECT_EQ(w.r().data.experience, c.answer.experience) << c.what;
    EXPECT_FALSE(w.r().rank_sync_in_flight) << c.what;
    std::vector<std::int32_t> reached;
    for (const auto& event : w.reached()) {
      reached.push_back(event.level);
      EXPECT_EQ(event.entity, w.a) << c.what;
    }
    EXPECT_EQ(reached, c.reached) << c.what;
    for (const ecs::Entity e : {w.a, w.b}) {
      const auto updates = w.outgoing<protos::RankUpdated>(e);
      ASSERT_EQ(updates.size(), 1u) << c.what;
      EXPECT_EQ(updates[0]->level, c.answer.level);
      EXPECT_EQ(updates[0]->exp, c.answer.experience);
    }
  }
}

TEST(RankSystem, ReportsTheBestProgressOnceAtATime) {
  RankWorld w;
  w.progress(3, 40);  // equal to the account: nothing to report
  w.tick();
  EXPECT_TRUE(w.reports().empty());
  EXPECT_EQ(w.r().progress_state, 1) << "kept for a later report";

  w.progress(5, 2);
  w.tick();
  auto reports = w.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].uid, "guest:r");
  EXPECT_EQ(reports[0].entity, w.a);
  EXPECT_EQ(reports[0].level, 5);
  EXPECT_FALSE(reports[0].force);
  EXPECT_TRUE(w.r().rank_sync_in_flight);

  w.progress(6, 1);  // more progress while the report is in flight
  w.tick();
  EXPECT_TRUE(w.reports().empty());
  w.answer_rank(Outcome<RankValue>::done({5, 2}));
  w.tick();
  reports = w.reports();
  ASSERT_EQ(reports.size(), 1u) << "the progress made meanwhile goes out after the answer";
  EXPECT_EQ(reports[0].level, 6);

  // A forced report goes out below the account's rank.
  w.answer_rank(Outcome<RankValue>::done({6, 1}));
  w.tick();
  w.progress(1, 0, 2);
  w.tick();
  reports = w.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].force);
  EXPECT_EQ(reports[0].level, 1);
}

TEST(RankSystem, AReportTheStoreFailedToWriteGoesOutAgain) {
  struct Case {
    const char* what;
    Outcome<RankValue> answer;
    std::uint8_t state;
    bool sent_again;
  };
  const std::vector<Case> cases = {
      {"not written (Empty)", Outcome<RankValue>::empty(), 1, true},
      {"a forced one not written", Outcome<RankValue>::empty(), 2, true},
      {"refused (Failed)", Outcome<RankValue>::failed(), 1, false},
  };
  for (const auto& c : cases) {
    RankWorld w;
    w.progress(c.state == 2 ? 1 : 9, 0, c.state);
    w.tick();
    ASSERT_EQ(w.reports().size(), 1u) << c.what;
    w.answer_rank(c.answer);
    w.tick();
    const auto again = w.reports();
    ASSERT_EQ(again.size(), c.sent_again ? 1u : 0u) << c.what;
    if (c.sent_again) { EXPECT_EQ(again[0].force, c.state == 2) << c.what; }
    EXPECT_EQ(w.r().data.level, 3) << c.what;
  }
}

TEST(RankSystem, ALoginLearnsItsRankAndRechecksItsUnlocks) {
  struct Case {
    const char* formula;
    std::optional<std::int32_t> next_exp;
  };
  for (const Case& c : {Case{"100 + level * 10", 130}, Case{"0", 0}, Case{"target + 1", std::nullopt}}) {
    RankWorld w(c.formula);
    const ecs::Entity e = w.sign_in(w.r().data, entities::EntityType::Player, true);
    w.tick();
    const auto updates = w.outgoing<protos::RankUpdated>(e);
    ASSERT_EQ(updates.size(), c.next_exp ? 1u : 0u) << c.formula;
    if (c.next_exp) {
      EXPECT_EQ(updates[0]->next_exp, *c.next_exp);
      EXPECT_EQ(updates[0]->level, 3);
      EXPECT_EQ(updates[0]->exp, 40);
    }
    const auto checks = w.checks();
    ASSERT_EQ(checks.size(), 1u) << c.formula;
    EXPECT_EQ(checks[0].entity, e);
    EXPECT_EQ(checks[0].level, 3);
  }
}

TEST(RankSystem, AFullQueueKeepsTheReportForTheNextTick) {
  RankWorld w("0", 1);
  ASSERT_EQ(w.queue->push(request::Ping{"filler"}), SendStatus::sent);
  w.progress(5, 0);
  w.tick();
  EXPECT_EQ(w.system.waiting().size(), 1u);
  EXPECT_TRUE(w.r().rank_sync_in_flight);
  (void)w.sent();  // the worker takes the filler
  w.tick();
  const auto reports = w.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].level, 5);
  EXPECT_TRUE(w.system.waiting().empty());
}

// Progress not reported yet goes out before the end of a session, and before
// a stopping server drains the store, also beside a report in flight (made
// before that progress): the store applies the two in order.
TEST(RankSystem, TheLastProgressGoesOutBeforeTheSessionEndsOrTheServerStops) {
  struct Case {
    const char* what;
    bool stop;
    bool in_flight;
  };
  const Case cases[] = {
      {"session end", false, false},
      {"session end beside a report in flight", false, true},
      {"server stop", true, false},
      {"server stop beside a report in flight", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressionWorld w;
    w.world.insert_resource(core::gameworld::TerminationSteps{});
    RankSystem system(RankSettings{*compile_formula("100 + level * 10"), 1000.0, 1000.0});
    system.setup(w.world);
    auto data = ProgressionWorld::account("guest:s");
    data.level = 2;
    const ecs::Entity e = w.sign_in(data);
    auto& user = w.user("guest:s");
    user.best_level = 4;
    user.best_experience = 17;
    user.best_entity = e;
    user.progress_state = 1;
    user.rank_sync_in_flight = c.in_flight;
    std::vector<RepositoryRequest> sent;
    if (c.stop) {
      system.run(w.world);
      EXPECT_TRUE(w.sent().empty()) << "the periodic report is not due";
      for (auto& step : w.world.fetch<core::gameworld::TerminationSteps>().world_steps) step(w.world);
      sent = w.sent();
      ASSERT_EQ(sent.size(), 1u);
    } else {
      w.world.delete_entity(e);
      w.world.maintain();
      RepositoryBacklog backlog;
      const RepositorySender sender(w.queue);
      for (int tick = 0; tick < 6; ++tick) finish_timed_out_sessions(w.cache(), w.world.entities(), 0.25, backlog, sender);
      sent = w.sent();
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_TRUE(std::holds_alternative<request::FinishSession>(sent[1]));
      EXPECT_TRUE(w.cache().users.empty());
    }
    ASSERT_TRUE(std::holds_alternative<request::ChangeRank>(sent[0]));
    EXPECT_EQ(std::get<request::ChangeRank>(sent[0]).level, 4);
    EXPECT_EQ(std::get<request::ChangeRank>(sent[0]).experience, 17);
  }

  // Nothing left to report sends nothing at a stop.
  ProgressionWorld w;
  w.world.insert_resource(core::gameworld::TerminationSteps{});
  RankSystem system(RankSettings{*compile_formula("100"), 1000.0, 1000.0});
  system.setup(w.world);
  (void)w.sign_in(ProgressionWorld::account("guest:t"));
  for (auto& step : w.world.fetch<core::gameworld::TerminationSteps>().world_steps) step(w.world);
  EXPECT_TRUE(w.sent().empty());
}

}  // namespace rank_cases
}  // namespace velmoran::modules::authentication
