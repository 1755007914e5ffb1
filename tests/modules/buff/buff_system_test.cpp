// The buff step in a small world: its period from the settings, and the
// fallback to the tick's own delta when the period would never run buffs down.
#include "modules/buff/systems/buff_system.h"

#include <gtest/gtest.h>

#include <string>

namespace velmoran::modules::buff {
namespace buff_system_cases {

struct BuffWorld {
  ecs::World world;
  BuffSystem system;
  ecs::Entity entity;

  explicit BuffWorld(const std::string& settings) : system(Config::from_json_text(settings).value()) {
    world.register_component<BuffComponent>();
    world.insert_resource(core::gameworld::Time{});
    world.insert_resource(core::gameworld::PerfStatistics{});
    entity = world.create_entity();
    world.insert(entity, BuffComponent{});
  }

  BuffComponent& buffs() { return *world.get_mut<BuffComponent>(entity); }

  // Runs `ticks` ticks of `delta` seconds each.
  void run(int ticks, double delta) {
    for (int i = 0; i < ticks; ++i) {
      auto& time = world.fetch_mut<core::gameworld::Time>();
      time.delta = delta;
      time.total += delta;
      system.run(world);
    }
  }
};

TEST(BuffSystem, StepsAWholePeriodOnceTheCountdownFallsBelowZero) {
  BuffWorld w(R"({"buff": {"timeout": 1.0}})");
  ASSERT_TRUE(w.system.steps_by_period());
  add_buff(w.buffs(), BuffKind::Speed, 2.5);

  // Countdown 1.0 at ticks of 0.25 s: 0.75, 0.5, 0.25, 0 (not below), then a step.
  w.run(4, 0.25);
  EXPECT_DOUBLE_EQ(w.buffs().buffs.at(BuffKind::Speed).remaining, 2.5);
  w.run(1, 0.25);
  EXPECT_DOUBLE_EQ(w.buffs().buffs.at(BuffKind::Speed).remaining, 1.5);
  EXPECT_EQ(w.buffs().replicated_timeouts.value, std::vector<std::int32_t>{2});
  // Every fifth tick from here: two more steps remove it.
  w.run(5, 0.25);
  EXPECT_EQ(w.buffs().replicated_timeouts.value, std::vector<std::int32_t>{1});
  w.run(4, 0.25);
  EXPECT_TRUE(has_buff(w.buffs(), BuffKind::Speed));
  w.run(1, 0.25);
  EXPECT_FALSE(has_buff(w.buffs(), BuffKind::Speed));
  EXPECT_TRUE(w.buffs().replicated_buffs.value.empty());
}

TEST(BuffSystem, APeriodThatNeverRunsBuffsDownFallsBackToTheTickDelta) {
  for (const char* settings : {R"({})", R"({"buff": {"timeout": 0}})", R"({"buff": {"timeout": -2.5}})",
                               R"({"buff": {"timeout": "soon"}})"}) {
    SCOPED_TRACE(settings);
    BuffWorld w(settings);
    EXPECT_FALSE(w.system.steps_by_period());
    add_buff(w.buffs(), BuffKind::NoDamage, 1.0);
    add_buff(w.buffs(), BuffKind::Speed, 2.0);
    w.run(3, 0.25);
    EXPECT_DOUBLE_EQ(w.buffs().buffs.at(BuffKind::NoDamage).remaining, 0.25);
    w.run(1, 0.25);
    EXPECT_FALSE(has_buff(w.buffs(), BuffKind::NoDamage));
    EXPECT_DOUBLE_EQ(w.buffs().buffs.at(BuffKind::Speed).remaining, 1.0);
  }
}

TEST(BuffSystem, TicksWithinOneWholeSecondSendNothingNew) {
  BuffWorld w(R"({})");
  add_buff(w.buffs(), BuffKind::Speed, 3.0);
  auto& timeouts = w.buffs().replicated_timeouts;
  timeouts.dirty = false;
  w.run(1, 0.05);  // 2.95 s left: still 3 whole seconds
  EXPECT_FALSE(timeouts.dirty);
  w.run(1, 0.05);
  EXPECT_FALSE(timeouts.dirty);
  w.run(19, 0.05);  // 1.9 s left: 2
  EXPECT_TRUE(timeouts.dirty);
  EXPECT_EQ(timeouts.value, std::vector<std::int32_t>{2});
}

}  // namespace buff_system_cases
}  // namespace velmoran::modules::buff
