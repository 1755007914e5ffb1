// The leaderboard: private score updates every tick, the ranking once a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/score/systems/leaderboard_system.h"

namespace velmoran::modules::score {
namespace leaderboard_cases {

struct PlayerSpec {
  std::string name;
  std::int32_t score = 0;
  double survival_start = 0.0;
  std::int32_t skill_level = 0;
  bool with_id = true;
  bool with_skill_tree = true;
  bool with_network = true;
};

// A world with the records the leaderboard reads, a clock of 0.25 s ticks
// (four ticks make exactly one second) and helpers to read what was sent.
struct BoardWorld {
  ecs::World world;
  ReplicationScoreSystem system;
  ecs::ReaderId quest_reader;

  BoardWorld() {
    world.register_component<network::NetworkComponent>();
    world.register_component<ScoreComponent>();
    world.register_component<teams::NameComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.insert_resource(core::gameworld::Time{0.25, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(ecs::EventChannel<progression::QuestEvent>{});
    quest_reader = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().register_reader();
  }

  // The quest reports written since the last call.
  std::vector<progression::QuestEvent> quests() {
    const auto read = world.fetch<ecs::EventChannel<progression::QuestEvent>>().read(quest_reader);
    return {read.begin(), read.end()};
  }

  ecs::Entity player(const PlayerSpec& spec) {
    const ecs::Entity e = world.create_entity();
    ScoreComponent score;
    score.score.value = static_cast<std::uint32_t>(spec.score);
    world.insert(e, score);
    world.insert(e, teams::NameComponent{{spec.name, true, false}});
    if (spec.with_network) {
      network::NetworkComponent network;
      network.survival_start = spec.survival_start;
      world.insert(e, std::move(network));
    }
    if (spec.with_id) world.insert(e, id::IdComponent{1000 + e.index});
    if (spec.with_skill_tree) {
      progression::SkillTreeComponent skills;
      skills.current_level.value = spec.skill_level;
      world.insert(e, skills);
    }
    world.maintain();
    return e;
  }

  // Runs ticks until the first leaderboard pass has gone out.
  void run_until_pass() {
    for (int i = 0; i < 5; ++i) system.run(world);
  }

  template <class T>
  std::vector<const T*> sent(ecs::Entity e) {
    std::vector<const T*> out;
    for (const protos::AnyMessage& m : world.get<network::NetworkComponent>(e)->outgoing) {
      if (const T* typed = m.as<T>()) out.push_back(typed);
    }
    return out;
  }

  std::vector<const protos::Leaderboard*> boards() {
    std::vector<const protos::Leaderboard*> out;
    for (const auto& item : world.fetch<network::NetworkBroadcastQueue>().items) {
      EXPECT_TRUE(std::holds_alternative<network::BroadcastToAll>(item.recipients));
      const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      const auto* board = message ? message->as<protos::Leaderboard>() : nullptr;
      if (board == nullptr) {
        ADD_FAILURE() << "a broadcast that is not a Leaderboard";
        continue;
      }
      out.push_back(board);
    }
    return out;
  }
};

TEST(LeaderboardScore, OnlyAChangedScoreIsSentAndReportedOnceWithItsLatestValue) {
  BoardWorld b;
  const ecs::Entity changed = b.player({.name = "a"});
  const ecs::Entity unchanged = b.player({.name = "b"});
  const ecs::Entity negative = b.player({.name = "c"});
  auto& scores = b.world.write<ScoreComponent>();
  scores.get_mut(changed)->score.set(5);
  scores.get_mut(changed)->score.set(7);
  scores.get_mut(negative)->score.set(static_cast<std::uint32_t>(-3));

  b.system.run(b.world);
  b.system.run(b.world);  // nothing changed in between: nothing more is sent

  const auto to_changed = b.sent<protos::ScoreComponentRepl>(changed);
  ASSERT_EQ(to_changed.size(), 1u);
  ASSERT_TRUE(to_changed[0]->score.has_value());
  EXPECT_EQ(to_changed[0]->score->value, 7u);
  EXPECT_TRUE(b.sent<protos::ScoreComponentRepl>(unchanged).empty());
  // On the wire the score is unsigned: a negative one goes out as its 32 bits.
  const auto to_negative = b.sent<protos::ScoreComponentRepl>(negative);
  ASSERT_EQ(to_negative.size(), 1u);
  EXPECT_EQ(to_negative[0]->score->value, 0xFFFFFFFDu);

  // Each change is reported to the quests once: the player, the score kind
  // and the score's 32 bits.
  const auto reports = b.quests();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].entity, changed);
  EXPECT_EQ(reports[0].count, 7u);
  EXPECT_EQ(reports[0].kind, ReplicationScoreSystem::kQuestScoreKind);
  EXPECT_EQ(reports[1].entity, negative);
  EXPECT_EQ(reports[1].count, 0xFFFFFFFDu);
  EXPECT_EQ(reports[1].kind, 10);

  const ScoreComponent& after = *b.world.get<ScoreComponent>(changed);
  EXPECT_FALSE(after.score.dirty);
  EXPECT_TRUE(after.score.is_setted);
  const auto& records = b.world.fetch<core::gameworld::PerfStatistics>().records;
  EXPECT_TRUE(records.contains("ReplicationScoreSystem"));
  EXPECT_FALSE(records.contains("ReplicationScoreSystemInternal"));  // no pass within the first second
}

TEST(LeaderboardPass, AnEmptyBoardStillGoesOutOnceASecondAndNobodyGetsARank) {
  BoardWorld b;
  // Not ranked: no skill tree, and no id.
  const ecs::Entity no_skills = b.player({.name = "a", .score = 10, .with_skill_tree = false});
  const ecs::Entity no_id = b.player({.name = "b", .score = 20, .with_id = false});

  std::vector<std::size_t> boards_after_tick;
  for (int tick = 1; tick <= 10; ++tick) {
    b.system.run(b.world);
    boards_after_tick.push_back(b.boards().size());
  }
  // 1.0 s left, 0.25 s per tick: still exactly 0 after the fourth tick, below 0
  // after the fifth; then the full second again without the overshoot, so the
  // next pass comes five ticks later too.
  EXPECT_EQ(boards_after_tick, (std::vector<std::size_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
  for (const protos::Leaderboard* board : b.boards()) {
    EXPECT_TRUE(board->ids.empty());
    EXPECT_TRUE(board->names.empty());
    EXPECT_TRUE(board->scores.empty());
    EXPECT_TRUE(board->skill_levels.empty());
  }
  EXPECT_TRUE(b.sent<protos::LeaderboardRank>(no_skills).empty());
  EXPECT_TRUE(b.sent<protos::LeaderboardRank>(no_id).empty());
  EXPECT_TRUE(b.world.fetch<core::gameworld::PerfStatistics>().records.contains("ReplicationScoreSystemInternal"));
}

TEST(LeaderboardPass, RanksByScoreThenSurvivalThenEntityAndCutsTheBoardAtTen) {
  BoardWorld b;
  // Collected in entity order; the expected ranking is given by `place`.
  struct Row {
    PlayerSpec spec;
    std::uint32_t place;
  };
  const std::vector<Row> rows = {
      {{.name = "tie-later-start", .score = 50, .survival_start = 30.0}, 2},
      {{.name = "tie-earlier-start", .score = 50, .survival_start = 10.0}, 1},
      {{.name = "below-zero", .score = -1, .skill_level = 2}, 11},  // never above zero scores
      {{.name = "leader", .score = 900, .skill_level = 7}, 0},
      {{.name = "tie-full-first", .score = 40, .survival_start = 5.0}, 3},
      {{.name = "tie-full-second", .score = 40, .survival_start = 5.0}, 4},
      {{.name = "p30", .score = 30}, 5},
      {{.name = "p20", .score = 20}, 6},
      {{.name = "p10", .score = 10}, 7},
      {{.name = "p5", .score = 5}, 8},
      {{.name = "p1", .score = 1}, 9},
      {{.name = "zero", .score = 0}, 10},
      {{.name = "far-below", .score = std::numeric_limits<std::int32_t>::min()}, 12},
  };
  std::vector<ecs::Entity> players;
  for (const Row& row : rows) players.push_back(b.player(row.spec));
  const ecs::Entity unranked = b.player({.name = "no-id", .score = 5000, .with_id = false});
  // Without a connection: never ranked (the board above holds ten others).
  b.player({.name = "creature", .score = 5000, .with_network = false});

  b.run_until_pass();

  const auto boards = b.boards();
  ASSERT_EQ(boards.size(), 1u);
  const protos::Leaderboard& board = *boards[0];
  std::vector<std::string> expected_names(10);
  std::vector<std::uint64_t> expected_ids(10);
  std::vector<std::int32_t> expected_scores(10), expected_levels(10);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::uint32_t place = rows[i].place;
    if (place >= 10) continue;
    expected_names[place] = rows[i].spec.name;
    expected_ids[place] = 1000 + players[i].index;
    expected_scores[place] = rows[i].spec.score;
    expected_levels[place] = rows[i].spec.skill_level;
  }
  EXPECT_EQ(board.names, expected_names);
  EXPECT_EQ(board.ids, expected_ids);
  EXPECT_EQ(board.scores, expected_scores);
  EXPECT_EQ(board.skill_levels, expected_levels);

  // Every ranked player learns its place in the whole ranking, past the ten too.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].spec.name);
    const auto ranks = b.sent<protos::LeaderboardRank>(players[i]);
    ASSERT_EQ(ranks.size(), 1u);
    EXPECT_EQ(ranks[0]->rank, rows[i].place);
    EXPECT_EQ(ranks[0]->nickname, rows[i].spec.name);
    EXPECT_EQ(ranks[0]->score, rows[i].spec.score);
    EXPECT_EQ(ranks[0]->skill_level, rows[i].spec.skill_level);
  }
  // A player without an id is neither on the board nor told a rank, whatever its score.
  EXPECT_TRUE(b.sent<protos::LeaderboardRank>(unranked).empty());
}

TEST(LeaderboardSort, SurvivalStartsThatDoNotCompareKeepTheCollectionOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<LeaderboardEntry> entries = {
      {.name = "a", .entity = {}, .survival_start = nan, .score = 3},
      {.name = "b", .entity = {}, .survival_start = 1.0, .score = 3},
      {.name = "c", .entity = {}, .survival_start = 2.0, .score = 4},
      {.name = "d", .entity = {}, .survival_start = nan, .score = 3},
  };
  sort_leaderboard(entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "b", "d"}));
}

}  // namespace leaderboard_cases
}  // namespace velmoran::modules::score
