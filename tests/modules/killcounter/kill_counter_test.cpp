// The kill badge: once a second of game time the one player with the most
// kills above 10 wears it, the lowest entity index on a tie.
#include <gtest/gtest.h>

#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/killcounter/systems/kill_counter_system.h"

namespace velmoran::modules::killcounter {
namespace kill_counter_cases {

using progression::KillCounterComponent;

struct BadgeWorld {
  ecs::World world;
  KillCounterSystemInternal system;
  std::vector<ecs::Entity> players;

  BadgeWorld() {
    ecs::ensure_access<KillCounterSystemInternal>(world);
    world.insert_resource(core::gameworld::Time{0.6, 0.0});
  }
  void add(std::uint32_t kills) {
    const ecs::Entity e = world.create_entity();
    KillCounterComponent counter;
    counter.kills = kills;
    world.insert(e, counter);
    players.push_back(e);
    world.maintain();
  }
  KillCounterComponent& counter(std::size_t i) { return *world.write<KillCounterComponent>().get_mut(players[i]); }
  std::vector<bool> badges() {
    std::vector<bool> out;
    for (std::size_t i = 0; i < players.size(); ++i) out.push_back(counter(i).kill_badge.value);
    return out;
  }
  // Two ticks of 0.6 s: the second one runs the pass.
  void pass() {
    system.run(world);
    system.run(world);
  }
};

TEST(KillBadge, GoesToTheOnePlayerWithTheMostKillsAboveTen) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> kills;
    std::vector<bool> badges;
  };
  const Case cases[] = {
      {"10, 11, 11: the lower index of the two", {10, 11, 11}, {false, true, false}},
      {"exactly 10 never", {10, 3}, {false, false}},
      {"11 alone", {11, 0}, {true, false}},
      {"a later entity needs strictly more", {12, 13, 13}, {false, true, false}},
      {"nobody above 10", {0, 10, 9}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BadgeWorld w;
    for (std::uint32_t kills : c.kills) w.add(kills);
    w.pass();
    EXPECT_EQ(w.badges(), c.badges);
  }
}

TEST(KillBadge, EachPassClearsEveryBadgeBeforeHandingItOut) {
  BadgeWorld w;
  w.add(11);
  w.add(5);
  w.pass();
  ASSERT_EQ(w.badges(), (std::vector<bool>{true, false}));
  w.counter(0).kill_badge.dirty = false;
  w.counter(1).kills = 20;
  w.pass();
  EXPECT_EQ(w.badges(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(w.counter(0).kill_badge.dirty) << "the lost badge is sent";
  // The holder keeps its badge and is sent it again after every pass.
  w.counter(0).kill_badge.dirty = false;
  w.counter(1).kill_badge.dirty = false;
  w.pass();
  EXPECT_EQ(w.badges(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(w.counter(1).kill_badge.dirty);
  EXPECT_FALSE(w.counter(0).kill_badge.dirty);
}

TEST(KillBadge, PassesRunWhenTheCountdownDropsBelowZeroAndTheOvershootIsDropped) {
  BadgeWorld w;
  w.add(11);
  auto& time = w.world.fetch_mut<core::gameworld::Time>();
  time.delta = 0.5;
  w.system.run(w.world);  // 0.5 left
  w.system.run(w.world);  // 0.0 left: not below zero
  EXPECT_FALSE(w.counter(0).kill_badge.value);
  EXPECT_FALSE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("KillCounterSystemInternal"))
      << "no time is recorded between passes";
  time.delta = 0.9;
  w.system.run(w.world);  // -0.9: the pass runs, the countdown starts again at 1.0
  EXPECT_TRUE(w.counter(0).kill_badge.value);
  w.counter(0).kill_badge.dirty = false;
  w.system.run(w.world);  // 0.1 left
  EXPECT_FALSE(w.counter(0).kill_badge.dirty);
  w.system.run(w.world);
  EXPECT_TRUE(w.counter(0).kill_badge.dirty);
}

}  // namespace kill_counter_cases
}  // namespace velmoran::modules::killcounter
