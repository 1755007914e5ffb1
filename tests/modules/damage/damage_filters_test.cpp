// The child filter, the game-mode filter and the clearing step.
#include <gtest/gtest.h>

#include "modules/damage/systems/damage_clear_events.h"
#include "modules/damage/systems/damage_filter_child.h"
#include "modules/damage/systems/gamemode_damage_filter.h"
#include "modules/damage/damage_world.h"

namespace velmoran::modules::damage {
namespace {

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

}  // namespace
}  // namespace velmoran::modules::damage
