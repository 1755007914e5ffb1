// Day damage: a share of the maximum health each period by day; the
// countdown rests at night and during a DarkNight event.
#include "modules/environment/systems/day_damage.h"

#include <gtest/gtest.h>

namespace velmoran::modules::environment {
namespace {

// One entity with 200 health, a hit of 0.1 of the maximum and a period of 1 s, stepped by 0.5 s a
// run. From a full countdown, each third run therefore hits by day.
struct BurnWorld {
  ecs::World world;
  DayDamageSystem system;
  ecs::Entity shadow;

  explicit BurnWorld(float hour) {
    world.register_component<DayDamageComponent>();
    world.register_component<health::HealthComponent>();
    // The night spans midnight, from 20 to 6, so an hour is by day only when it lies strictly
    // between 6 and 20.
    world.insert_resource(DayTime{.hour = hour, .night_start = 20.0f, .night_end = 6.0f});
    world.insert_resource(gameevents::EventManager{});
    world.insert_resource(core::gameworld::Time{0.5, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    shadow = world.create_entity();
    world.insert(shadow, DayDamageComponent{.damage = 0.1f, .timeout = 1.0, .time_left = 1.0});
    health::HealthComponent health;
    health.health.value = 200.0f;
    health.max_health.value = 200.0f;
    world.insert(shadow, health);
    world.maintain();
  }

  float health() const { return world.get<health::HealthComponent>(shadow)->health.value; }
  double time_left() const { return world.get<DayDamageComponent>(shadow)->time_left; }
};

TEST(DayDamage, ByDayAShareOfTheMaximumHealthEachPeriod) {
  BurnWorld w(12.0f);
  w.system.run(w.world);  // 0.5 left
  w.system.run(w.world);  // 0.0 left: not yet below
  EXPECT_EQ(w.health(), 200.0f);
  w.system.run(w.world);  // below 0: a hit of 0.1 of 200, countdown refilled
  EXPECT_FLOAT_EQ(w.health(), 180.0f);
  EXPECT_TRUE(w.world.get<health::HealthComponent>(w.shadow)->health.dirty);
  // The countdown restarts at the full period. Adding the period to the -0.5 left over would give
  // 0.5 here.
  EXPECT_EQ(w.time_left(), 1.0);
  for (int i = 0; i < 3; ++i) w.system.run(w.world);
  // The second hit is again 20, a tenth of the maximum. A tenth of the current 180 would leave
  // 162.
  EXPECT_FLOAT_EQ(w.health(), 160.0f);
}

TEST(DayDamage, RestsAtNightAndDuringDarkNight) {
  struct Case {
    const char* name;
    float hour;
    bool dark_night;
  };
  const Case cases[] = {{"night end bound", 6.0f, false},
                        {"night start bound", 20.0f, false},
                        {"midnight", 0.0f, false},
                        {"a dark night by day", 12.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BurnWorld w(c.hour);
    if (c.dark_night) {
      gameevents::GameEvent dark;
      dark.id = "dark";
      dark.kind.type = gameevents::GameEventKind::Type::DarkNight;
      w.world.fetch_mut<gameevents::EventManager>().active.emplace(dark.id, dark);
    }
    // Ten runs are 5 s, enough for three hits by day. The unchanged time_left shows that the
    // countdown itself stands still, so no hit is stored up for the morning.
    for (int i = 0; i < 10; ++i) w.system.run(w.world);
    EXPECT_EQ(w.health(), 200.0f);
    EXPECT_EQ(w.time_left(), 1.0);
  }
  // The counterpart to the bound at 6.0: just past it the same three runs do hit, so the rows
  // above do not pass merely because nothing burns.
  BurnWorld just_day(6.01f);
  for (int i = 0; i < 3; ++i) just_day.system.run(just_day.world);
  EXPECT_FLOAT_EQ(just_day.health(), 180.0f);
}

}  // namespace
}  // namespace velmoran::modules::environment
