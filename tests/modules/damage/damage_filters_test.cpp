// The child filter, the game-mode filter, the clearing step and the rules
// every filter of the chain keeps through the one runner.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "modules/damage/systems/damage_clear_events.h"
#include "modules/damage/systems/damage_filter_child.h"
#include "core/gameworld/schedule.h"
#include "modules/damage/filter_chain.h"
#include "modules/damage/systems/gamemode_damage_filter.h"
#include "modules/damage/damage_world.h"

namespace velmoran::modules::damage {
namespace damage_filters_cases {

using testing::DamageWorld;

struct FilterWorld : DamageWorld {
  ecs::Entity player, wall, stranger, mate, ownerless;
  FilterWorld() {
    prepare<DamageChildFilterSystem, GameModeDamageFilterSystem, DamageClearEventsSystem>();
    player = receiver();
    wall = child_of(player);
    stranger = receiver();
    mate = receiver();
    ownerless = attacker();  // no damage receiver
    same_team({player, mate});
  }
  // The targets left in the list, in order.
  std::vector<ecs::Entity> targets() {
    std::vector<ecs::Entity> out;
    for (const auto& e : events()) out.push_back(e.to);
    return out;
  }
};

TEST(DamageChildFilter, OwnChildHitStandsUnlessTheAttackerAlsoHitAStranger) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> hits;  // indices into {player, wall, stranger, mate, ownerless}
    std::vector<int> left;                  // targets kept, in order
  };
  // 0 player, 1 wall (player's child), 2 stranger, 3 mate, 4 no receiver.
  const Case cases[] = {
      {"own child only", {{0, 1}}, {1}},
      {"own child and a stranger", {{0, 2}, {0, 1}, {0, 2}}, {2, 2}},
      {"own child and a mate only", {{0, 3}, {0, 1}}, {3, 1}},
      {"mate and stranger, no child hit", {{0, 3}, {0, 2}}, {3, 2}},
      {"a target without receiver counts for neither side", {{0, 1}, {0, 4}}, {1, 4}},
      {"another attacker's mixed hits do not matter", {{2, 0}, {2, 3}, {0, 1}}, {0, 3, 1}},
  };
  for (const Case& c : cases) {
    FilterWorld w;
    const ecs::Entity who[] = {w.player, w.wall, w.stranger, w.mate, w.ownerless};
    for (auto [from, to] : c.hits) w.hit(who[from], who[to]);
    DamageChildFilterSystem filter;
    filter.run(w.world);
    std::vector<ecs::Entity> expected;
    for (int i : c.left) expected.push_back(who[i]);
    EXPECT_EQ(w.targets(), expected) << c.name;
  }
}

TEST(DamageChildFilter, DeadChildStaysInTheListAndSetsAreFreshEachRun) {
  FilterWorld w;
  w.hit(w.player, w.stranger);
  w.hit(w.player, w.wall);
  w.world.delete_entity(w.wall);
  w.world.maintain();
  DamageChildFilterSystem filter;
  filter.run(w.world);
  // A dead target counts for neither set and has no parent link: it stays.
  EXPECT_EQ(w.targets(), (std::vector{w.stranger, w.wall}));

  // The next tick remembers nothing of this one's stranger hit.
  FilterWorld again;
  again.hit(again.player, again.stranger);
  filter.run(again.world);
  again.events().clear();
  again.hit(again.player, again.wall);
  filter.run(again.world);
  EXPECT_EQ(again.targets(), (std::vector{again.wall}));
}

TEST(DamageChildFilter, RemovedHitsReleaseWhatTheyOwnAndKeepOthersWhole) {
  FilterWorld w;
  w.hit(w.player, w.wall).tag_mul = std::make_unique<tags::TagMultipliers>();
  w.hit(w.player, w.stranger).action = std::make_unique<actions::FreeFormChanceAction>();
  w.events().back().action->action = "damage";
  DamageChildFilterSystem filter;
  filter.run(w.world);
  ASSERT_EQ(w.targets(), (std::vector{w.stranger}));
  ASSERT_NE(w.events()[0].action, nullptr);
  EXPECT_EQ(w.events()[0].action->action, "damage");
}

TEST(GameModeDamageFilter, TradeKeepsOnlyOwnChildrenAndLivingTraps) {
  struct Case {
    const char* name;
    gamemode::GameMode mode;
    std::vector<std::pair<int, int>> hits;  // 0 player, 1 wall, 2 stranger, 3 mate, 4 trap of the stranger
    std::vector<int> left;
  };
  const Case cases[] = {
      {"standard: everything passes", gamemode::GameMode::Standard, {{0, 2}, {0, 3}, {0, 1}}, {2, 3, 1}},
      {"pvp: everything passes", gamemode::GameMode::Pvp, {{2, 0}}, {0}},
      {"trade: a stranger, a mate and a mate's child go", gamemode::GameMode::Trade, {{0, 2}, {0, 3}, {3, 1}}, {}},
      {"trade: own child stays", gamemode::GameMode::Trade, {{0, 2}, {0, 1}, {2, 0}}, {1}},
      {"trade: a trap stays, whoever hits it", gamemode::GameMode::Trade, {{0, 4}, {2, 4}}, {4, 4}},
      {"trade: a child hitting its parent goes", gamemode::GameMode::Trade, {{1, 0}}, {}},
  };
  for (const Case& c : cases) {
    FilterWorld w;
    const ecs::Entity trap = w.child_of(w.stranger);
    w.world.insert(trap, traps::TrapComponent{});
    w.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    const ecs::Entity who[] = {w.player, w.wall, w.stranger, w.mate, trap};
    for (auto [from, to] : c.hits) w.hit(who[from], who[to]);
    GameModeDamageFilterSystem filter;
    filter.run(w.world);
    std::vector<ecs::Entity> expected;
    for (int i : c.left) expected.push_back(who[i]);
    EXPECT_EQ(w.targets(), expected) << c.name;
  }
}

TEST(GameModeDamageFilter, TradeDropsAHitOnADeadTrap) {
  FilterWorld w;
  w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Trade;
  const ecs::Entity trap = w.receiver();
  w.world.insert(trap, traps::TrapComponent{});
  w.hit(w.player, trap);
  w.hit(w.player, w.wall);
  w.world.delete_entity(trap);
  w.world.maintain();
  GameModeDamageFilterSystem filter;
  filter.run(w.world);
  EXPECT_EQ(w.targets(), (std::vector{w.wall}));
}

TEST(DamageClearEvents, EmptiesBothListsKeepingTheirRoom) {
  FilterWorld w;
  for (int i = 0; i < 40; ++i) w.hit(w.player, w.stranger);
  auto& losses = w.world.fetch_mut<HealthLossEvents>().events;
  losses.resize(12);
  const auto room = w.events().capacity();
  DamageClearEventsSystem clear;
  clear.run(w.world);
  EXPECT_TRUE(w.events().empty());
  EXPECT_TRUE(losses.empty());
  EXPECT_EQ(w.events().capacity(), room);
  EXPECT_GE(losses.capacity(), 12u);
}

// Nothing performs chance actions yet: the invocations of entities that are
// gone must not pile up.
TEST(DamageClearEvents, DropsThePendingActionsOfEntitiesThatAreGone) {
  FilterWorld w;
  auto& invocations = w.world.fetch_mut<actions::ActionInvocations>();
  invocations.queue_if_absent(w.player, "heal", nullptr, actions::ActionTargetThis{});
  invocations.queue_if_absent(w.stranger, "heal", nullptr, actions::ActionTargetThis{});
  w.world.delete_entity(w.stranger);
  w.world.maintain();
  DamageClearEventsSystem clear;
  clear.run(w.world);
  EXPECT_TRUE(invocations.entities.contains(w.player));
  EXPECT_FALSE(invocations.entities.contains(w.stranger));
}

// The runner: visits the hits present at the start, passes self-inflicted
// ones by per row, appends what the run made after the last visit in the
// order made, and reuses the pending list's memory.
TEST(DamageFilterRunner, VisitsTheStartListAndAppendsMadeHitsInOrder) {
  struct Case {
    const char* name;
    bool skips_self;
    std::vector<float> visited;  // damage of the hits handed to the step
  };
  const Case cases[] = {
      {"self-inflicted hits passed by", true, {1.0f, 3.0f}},
      {"self-inflicted hits visited", false, {1.0f, 2.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DamageWorld w;
    w.prepare<GameModeDamageFilterSystem>();
    const ecs::Entity a = w.attacker();
    const ecs::Entity b = w.attacker();
    w.hit(a, b, 1.0f);
    w.hit(b, b, 2.0f);  // self-inflicted
    w.hit(b, a, 3.0f);
    std::vector<DamageEvent> pending;
    std::vector<float> visited;
    auto step = [&](DamageEvent& hit, std::vector<DamageEvent>& made) {
      visited.push_back(hit.damage);
      hit.power = 7.0f;  // changes stay in place
      DamageEvent answer = answer_to(hit);
      answer.damage = hit.damage * 10.0f;
      made.push_back(std::move(answer));
    };
    if (c.skips_self) {
      run_damage_filter<FilterRules{true, false, true}>(w.world, "TestFilter", pending, step);
    } else {
      run_damage_filter<FilterRules{false, false, true}>(w.world, "TestFilter", pending, step);
    }
    EXPECT_EQ(visited, c.visited);  // the appended hits are not visited by the same run
    const auto& events = w.events();
    ASSERT_EQ(events.size(), 3 + c.visited.size());
    for (std::size_t i = 0; i < c.visited.size(); ++i) {
      const DamageEvent& made = events[3 + i];
      EXPECT_EQ(made.damage, c.visited[i] * 10.0f);
      EXPECT_EQ(made.power, 7.0f);  // copied after the in-place change
    }
    EXPECT_EQ(events[3].from, b);  // source and target swapped
    EXPECT_EQ(events[3].to, a);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(w.world.fetch<core::gameworld::PerfStatistics>().records.count("TestFilter"), 1u);
  }
}

TEST(DamageFilterRunner, AnswerCopiesOutOfLinePartsAndRowsWithoutPendingAppendNothing) {
  DamageWorld w;
  w.prepare<GameModeDamageFilterSystem>();
  const ecs::Entity a = w.attacker();
  const ecs::Entity b = w.attacker();
  DamageEvent& first = w.hit(a, b, 4.0f);
  first.tag_mul = std::make_unique<tags::TagMultipliers>(tags::TagMultipliers{{tags::Tag::Nature, 0.5f}});
  first.ignore_relation = true;
  first.no_credit = true;
  const DamageEvent answer = answer_to(first);
  ASSERT_NE(answer.tag_mul, nullptr);
  EXPECT_NE(answer.tag_mul.get(), first.tag_mul.get());  // a copy of its own
  EXPECT_EQ(answer.tag_mul->at(tags::Tag::Nature), 0.5f);
  EXPECT_TRUE(answer.ignore_relation);
  EXPECT_TRUE(answer.no_credit);

  std::vector<DamageEvent> pending;
  int visits = 0;
  run_damage_filter<FilterRules{false, true, false}>(w.world, "Reader", pending,
                                                     [&](const DamageEvent&) { ++visits; });
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(w.events().size(), 1u);
}

TEST(DamageFilterChain, RowsAreTheScheduleRowsInRunOrder) {
  std::set<std::string_view> names;
  for (const FilterChainRow& row : kFilterChain) {
    EXPECT_TRUE(names.insert(row.dispatcher_name).second) << row.dispatcher_name;
  }
  // In the schedule's registration order, between the child filter and the
  // damage step.
  std::vector<std::string_view> scheduled;
  for (const core::gameworld::ScheduleRow& row : core::gameworld::system_schedule()) {
    if (names.contains(row.dispatcher_name)) scheduled.push_back(row.dispatcher_name);
  }
  std::vector<std::string_view> table;
  for (const FilterChainRow& row : kFilterChain) table.push_back(row.dispatcher_name);
  EXPECT_EQ(scheduled, table);
  // Exactly three members only read the list; the scaling filters, hats,
  // shields and the two trapping shields pass self-inflicted hits.
  const std::set<std::string_view> readers = {"flammable", "spider_shield", "ice_shield"};
  const std::set<std::string_view> skip_self = {"experience_damage_filter", "skill_damage_filter",
                                                "buff_damage_filter",       "tag_damage_filter_system",
                                                "hatfilter",                "shield_filter",
                                                "spider_shield",            "ice_shield"};
  const std::set<std::string_view> making = {"mirror_damage_filter", "hatfilter", "shield_filter"};
  for (const FilterChainRow& row : kFilterChain) {
    SCOPED_TRACE(row.dispatcher_name);
    EXPECT_EQ(row.rules.reads_only, readers.contains(row.dispatcher_name));
    EXPECT_EQ(row.rules.skips_self_inflicted, skip_self.contains(row.dispatcher_name));
    EXPECT_EQ(row.rules.has_pending, making.contains(row.dispatcher_name));
  }
}

}  // namespace damage_filters_cases
}  // namespace velmoran::modules::damage
