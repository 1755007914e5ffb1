// Stamina restoration: the rest it waits for, the low-mode timeout and
// threshold, the cap, and the tick in which stamina was spent.
#include "modules/stamina/systems/stamina_restore.h"

#include <gtest/gtest.h>

namespace velmoran::modules::stamina {
namespace stamina_restore_cases {

StaminaComponent rested(float stamina, bool low_mode = false) {
  StaminaComponent s;
  s.stamina.value = stamina;
  s.max_stamina.value = 100.0f;
  s.restore_timeout = 1.0;
  s.low_mode_restore_timeout = 3.0;
  s.restore_speed = 0.1f;
  s.low_threshold = 0.3f;
  s.low_mode = low_mode;
  s.last_spend_time = 0.0;
  return s;
}

TEST(StaminaRestore, WaitsForTheTimeoutOfItsModeThenRefillsUpToTheMaximum) {
  struct Case {
    const char* name;
    float stamina;
    bool low_mode;
    double now;
    float expected;
    bool low_after;
    bool changed;
  };
  const Case cases[] = {
      {"full: untouched", 100, false, 10, 100, false, false},
      {"rested exactly the timeout: not yet", 50, false, 1.0, 50, false, false},
      {"rested longer: 10 per second", 50, false, 1.5, 51, false, true},
      {"the last step is capped", 99.5f, false, 5, 100, false, true},
      {"low mode waits longer", 10, true, 2.5, 10, true, false},
      {"low mode restores after its timeout", 10, true, 3.5, 11, true, true},
      {"above the threshold ends low mode", 29.5f, true, 3.5, 30.5f, false, true},
      {"at the threshold stays low", 29, true, 3.5, 30, true, true},
  };
  for (const Case& c : cases) {
    StaminaComponent s = rested(c.stamina, c.low_mode);
    EXPECT_EQ(restore_stamina(s, c.now, 0.1), c.changed) << c.name;
    EXPECT_FLOAT_EQ(s.stamina.value, c.expected) << c.name;
    EXPECT_EQ(s.low_mode, c.low_after) << c.name;
    EXPECT_EQ(s.stamina.dirty, c.changed) << c.name;
  }
}

TEST(StaminaRestore, NothingInTheTickOfASpendAndNothingForAnEmptyPool) {
  StaminaComponent spent = rested(50);
  spent.restore_timeout = 0.0;
  spent.last_spend_time = 7.0;
  EXPECT_FALSE(restore_stamina(spent, 7.0, 0.05));
  EXPECT_TRUE(restore_stamina(spent, 7.05, 0.05));

  StaminaComponent none;
  none.restore_speed = 1.0f;
  EXPECT_FALSE(restore_stamina(none, 100.0, 0.05));
  EXPECT_EQ(none.stamina.value, 0.0f);
}

TEST(StaminaRestore, TheSystemRestoresEveryEntityWithStamina) {
  ecs::World world;
  world.register_component<StaminaComponent>();
  world.insert_resource(core::gameworld::Time{0.5, 10.0});
  world.insert_resource(core::gameworld::PerfStatistics{});
  const ecs::Entity a = world.create_entity();
  world.insert(a, rested(50));
  const ecs::Entity b = world.create_entity();
  world.insert(b, rested(100));
  world.maintain();
  StaminaRestoreSystem().run(world);
  EXPECT_FLOAT_EQ(world.get<StaminaComponent>(a)->stamina.value, 55.0f);
  EXPECT_FALSE(world.get<StaminaComponent>(b)->stamina.dirty);
  EXPECT_TRUE(world.fetch<core::gameworld::PerfStatistics>().records.contains("StaminaRestoreSystem"));
}

}  // namespace stamina_restore_cases
}  // namespace velmoran::modules::stamina
