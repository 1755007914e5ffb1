// Score towers: once a second each earns its active owner its score, five
// towers at most per client address, multiplied while a monument powers it
// and by the score skill, split with the team's admin for a member's
// monument-powered tower; the score stops at its largest value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/id/components.h"
#include "modules/score/systems/score_generator.h"

namespace velmoran::modules::score {
namespace score_generator_cases {

struct TowerWorld {
  ecs::World world;
  ScoreGeneratorSystem system{1.5f};
  std::uint64_t next_id = 100;

  TowerWorld() {
    ecs::ensure_access<ScoreGeneratorSystem>(world);
    world.register_component<id::IdComponent>();
    world.insert_resource(core::gameworld::Time{1.5, 1000.0});
  }

  // An active player with a score, connected from `address` (none: unknown).
  ecs::Entity owner(std::optional<std::string> address = "10.0.0.1") {
    const ecs::Entity e = world.create_entity();
    network::NetworkComponent network;
    network.connection = network::ClientConnection{};
    network.connection->address = std::move(address);
    world.insert(e, std::move(network));
    world.insert(e, ScoreComponent{});
    activity::ActivityComponent activity;
    activity.idle_time = 10.0;
    activity.last_activity_time = 990.0;
    world.insert(e, activity);
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    world.maintain();
    return e;
  }
  std::uint64_t id_of(ecs::Entity e) { return world.get<id::IdComponent>(e)->id; }

  ecs::Entity tower(ecs::Entity owner, std::uint32_t score, float modifier = 0.0f, bool linked = false) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, ScoreGeneratorComponent{score, modifier});
    hierarchy::ChildComponent link;
    link.parent = owner;
    world.insert(e, link);
    if (linked) world.fetch_mut<producer::MonumentPoweredEntities>().entities[e] = false;
    world.maintain();
    return e;
  }
  // A team whose members are the players given, the first its admin.
  void team(std::uint64_t team, std::vector<ecs::Entity> players) {
    auto& teams = world.fetch_mut<teams::TeamManager>();
    for (ecs::Entity p : players) {
      teams.members[team].push_back(id_of(p));
      teams.member_to_team[id_of(p)] = team;
    }
  }
  std::uint32_t score(ecs::Entity e) { return world.get<ScoreComponent>(e)->score.value; }
  void pass() { system.run(world); }  // one tick of 1.5 s always runs the pass
};

TEST(ScoreGenerator, FiveTowersCountPerAddressInEntityOrder) {
  TowerWorld w;
  const ecs::Entity a = w.owner();
  std::vector<ecs::Entity> towers;
  for (std::uint32_t i = 1; i <= 6; ++i) towers.push_back(w.tower(a, i));  // scores 1..6
  w.pass();
  EXPECT_EQ(w.score(a), 1u + 2u + 3u + 4u + 5u) << "the sixth tower in entity order earns nothing";
  w.pass();
  EXPECT_EQ(w.score(a), 30u) << "the places are counted anew every pass";

  // Two players behind one address share its five places; another address has its own.
  TowerWorld shared;
  const ecs::Entity first = shared.owner("10.0.0.9");
  const ecs::Entity second = shared.owner("10.0.0.9");
  const ecs::Entity elsewhere = shared.owner("10.0.0.8");
  const ecs::Entity unknown = shared.owner(std::nullopt);
  for (int i = 0; i < 3; ++i) shared.tower(first, 10);
  for (int i = 0; i < 3; ++i) shared.tower(second, 1);
  for (int i = 0; i < 3; ++i) shared.tower(elsewhere, 100);
  for (int i = 0; i < 7; ++i) shared.tower(unknown, 1000);
  shared.pass();
  EXPECT_EQ(shared.score(first), 30u);
  EXPECT_EQ(shared.score(second), 2u);
  EXPECT_EQ(shared.score(elsewhere), 300u);
  EXPECT_EQ(shared.score(unknown), 7000u) << "an owner without a known address is not limited";
}

TEST(ScoreGenerator, InactiveOwnersEarnNothingButUseUpTheirAddressesPlaces) {
  struct Case {
    const char* what;
    double idle;
    double last_activity;
    bool has_activity;
  };
  const Case cases[] = {
      {"idle for 300 s", 300.0, 999.0, true},
      {"no activity for 300 s", 0.0, 700.0, true},
      {"no activity record", 0.0, 999.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TowerWorld w;
    const ecs::Entity lazy = w.owner("10.0.0.5");
    const ecs::Entity busy = w.owner("10.0.0.5");
    auto& activity = *w.world.write<activity::ActivityComponent>().get_mut(lazy);
    activity.idle_time = c.idle;
    activity.last_activity_time = c.last_activity;
    if (!c.has_activity) (void)w.world.write<activity::ActivityComponent>().remove(lazy);
    for (int i = 0; i < 4; ++i) w.tower(lazy, 10);
    for (int i = 0; i < 4; ++i) w.tower(busy, 10);
    w.pass();
    EXPECT_EQ(w.score(lazy), 0u);
    EXPECT_EQ(w.score(busy), 10u) << "the lazy owner's four towers took four of the five places";
  }
}

TEST(ScoreGenerator, TheMonumentAndTheSkillMultiplyTheScore) {
  struct Case {
    const char* what;
    float modifier;
    bool linked;
    bool skill;
    std::uint32_t earned;
  };
  const Case cases[] = {
      {"plain", 2.0f, false, false, 10},
      {"score skill", 2.0f, false, true, 15},
      {"monument", 2.0f, true, false, 20},
      {"monument and skill", 2.0f, true, true, 30},
      {"monument without a modifier", 0.0f, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TowerWorld w;
    const ecs::Entity p = w.owner();
    if (c.skill) {
      progression::SkillTreeComponent tree;
      tree.selected_skills = {3, ScoreGeneratorSystem::kScoreSkill};
      w.world.insert(p, tree);
    }
    w.tower(p, 10, c.modifier, c.linked);
    w.pass();
    EXPECT_EQ(w.score(p), c.earned);
  }
}

TEST(ScoreGenerator, AMembersMonumentTowerIsSplitWithTheAdmin) {
  struct Case {
    const char* what;
    bool linked;
    bool owner_is_admin;
    const char* admin_address;
    std::uint32_t owner_gets;
    std::uint32_t admin_gets;
  };
  const Case cases[] = {
      {"member's linked tower", true, false, "10.0.0.2", 10, 10},
      {"same address: the admin's half is not given", true, false, "10.0.0.1", 10, 0},
      {"not linked: all to the owner", false, false, "10.0.0.2", 10, 0},
      {"the admin's own tower", true, true, "10.0.0.2", 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TowerWorld w;
    const ecs::Entity owner = w.owner("10.0.0.1");
    const ecs::Entity admin = w.owner(c.admin_address);
    w.team(1, c.owner_is_admin ? std::vector{owner, admin} : std::vector{admin, owner});
    w.tower(owner, 10, 2.0f, c.linked);
    w.pass();
    EXPECT_EQ(w.score(owner), c.owner_gets);
    EXPECT_EQ(w.score(admin), c.admin_gets);
  }

  // A player in no team keeps the whole score of a linked tower.
  TowerWorld alone;
  const ecs::Entity p = alone.owner();
  alone.tower(p, 10, 2.0f, true);
  alone.pass();
  EXPECT_EQ(alone.score(p), 20u);
}

TEST(ScoreGenerator, ScoresStopAtTheLargestValue) {
  TowerWorld w;
  const ecs::Entity p = w.owner();
  auto& score = *w.world.write<ScoreComponent>().get_mut(p);
  score.score.value = 4294967290u;
  score.best_score = 4294967290u;
  w.tower(p, 10);
  w.pass();
  EXPECT_EQ(w.score(p), 4294967295u);
  EXPECT_EQ(w.world.get<ScoreComponent>(p)->best_score, 4294967295u);
  EXPECT_TRUE(w.world.get<ScoreComponent>(p)->score.dirty);

  EXPECT_EQ(generated_amount(-3.0f), 0u);
  EXPECT_EQ(generated_amount(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(generated_amount(7.9f), 7u);
  EXPECT_EQ(generated_amount(5.0e9f), 4294967295u);
}

TEST(ScoreGenerator, PassesComeOncePerSecondAndTheBonusComesFromTheSettings) {
  TowerWorld w;
  const ecs::Entity p = w.owner();
  w.tower(p, 10);
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.4;
  for (int tick = 0; tick < 5; ++tick) w.pass();  // 0.6, 0.2, -0.2 (pass), 0.6, 0.2
  EXPECT_EQ(w.score(p), 10u);
  EXPECT_TRUE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("score_generator_system"));

  EXPECT_FLOAT_EQ(ScoreGeneratorSystem(Config::from_json_text("{}").value()).increase_score(), 1.5f);
  EXPECT_FLOAT_EQ(
      ScoreGeneratorSystem(Config::from_json_text(R"({"skills":{"score":{"increase_score":2.5}}})").value())
          .increase_score(),
      2.5f);
  EXPECT_FLOAT_EQ(
      ScoreGeneratorSystem(Config::from_json_text(R"({"skills":{"score":{"increase_score":"lots"}}})").value())
          .increase_score(),
      1.5f);
}

}  // namespace score_generator_cases
}  // namespace velmoran::modules::score
