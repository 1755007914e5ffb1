// Regeneration in a small world: the waiting time after a hit, the buff, the
// medicine hat, full health and the restored events.
#include "modules/regeneration/systems/regeneration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmoran::modules::regeneration {
namespace regeneration_cases {

// Runs the regeneration system on entities in a hand-built world, then checks their health and
// which of them were reported as restored. Tests make a creature with the three records the system
// needs, add a buff or a hat where wanted, and advance the time with run() or step(). One
// countdown decides when a step is due, while the time since the last hit decides for each entity
// whether natural regeneration takes part. Health is read straight from the component, restored
// entities through an event reader.
struct RegenerationWorld {
  ecs::World world;
  RegenerationSystem system;
  ecs::ReaderId restored;

  explicit RegenerationWorld(RegenerationSettings settings = {}) : system(settings) {
    // Buffs and inventories are registered too, although creature() attaches neither; only some
    // tests insert them.
    world.register_component<health::HealthComponent>();
    world.register_component<RegenerationComponent>();
    world.register_component<damage::DamageReceiverComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<inventory::InventoryComponent>();
    // The total starts at 100 s, so the default last hit at 0 lies far in the past and no longer
    // holds back any timeout used here.
    world.insert_resource(core::gameworld::Time{0.0, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    // The reader is registered along with the channel, before any run, so no event can be written
    // ahead of it.
    restored = world.insert_resource(ecs::EventChannel<HealthRestoredEvent>{}).register_reader();
  }

  ecs::Entity creature(float health, float max_health, RegenerationComponent regeneration,
                       double last_hit_time = 0.0) {
    const ecs::Entity e = world.create_entity();
    health::HealthComponent h;
    h.health.value = health;
    h.max_health.value = max_health;
    world.insert(e, h);
    world.insert(e, regeneration);
    damage::DamageReceiverComponent receiver;
    receiver.last_hit_time = last_hit_time;
    world.insert(e, receiver);
    world.maintain();
    return e;
  }

  float health(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }

  // One run of 2 s: a step at any period up to 2 s.
  void step() { run(1, 2.0); }

  // The total moves on before the system runs, so the system measures the time since a hit from
  // the end of the tick. A long delta still gives one step at most: 2 s at a period of 1 s heals
  // once.
  void run(int ticks, double delta) {
    for (int i = 0; i < ticks; ++i) {
      auto& time = world.fetch_mut<core::gameworld::Time>();
      time.delta = delta;
      time.total += delta;
      system.run(world);
    }
  }

  // Reading moves the reader on, so a second call returns only events written since the first.
  std::vector<ecs::Entity> restored_entities() {
    std::vector<ecs::Entity> out;
    for (const auto& event : world.fetch<ecs::EventChannel<HealthRestoredEvent>>().read(restored)) {
      out.push_back(event.entity);
    }
    return out;
  }
};

TEST(Regeneration, StepsOnlyWhenTheCountdownFallsBelowZero) {
  RegenerationWorld w;
  // With a timeout of 0 the wait after a hit plays no part and only the countdown matters. A step
  // gives the share 0.1 of the maximum of 100, so 10 health.
  const ecs::Entity e = w.creature(50.0f, 100.0f, {.timeout = 0.0, .speed = 0.1f});
  w.run(2, 0.5);  // countdown 1.0 -> 0.5 -> 0: no step yet
  EXPECT_FLOAT_EQ(w.health(e), 50.0f);
  w.run(1, 0.5);
  EXPECT_FLOAT_EQ(w.health(e), 60.0f);
  EXPECT_TRUE(w.world.get<health::HealthComponent>(e)->health.dirty);
  w.run(2, 0.5);  // reset to the period: the next step two runs later
  EXPECT_FLOAT_EQ(w.health(e), 60.0f);
  // The step came at -0.5 and the countdown went back to the full 1.0, without carrying the
  // overshoot. Carried over, it would have restarted at 0.5 and this step would have come one run
  // earlier.
  w.run(1, 0.5);
  EXPECT_FLOAT_EQ(w.health(e), 70.0f);
}

TEST(Regeneration, OneStepForEachKindOfEntity) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // The defaults describe an entity that is due for natural regeneration: hit 10 s ago with a wait
  // of 5 s, gaining 10 a step. A row names only what differs from that.
  struct Case {
    const char* name;
    float health;
    float max_health = 100.0f;
    RegenerationComponent regeneration = {.timeout = 5.0, .speed = 0.1f};
    double hit_ago = 10.0;  // seconds since the last hit
    bool regeneration_buff = false;
    bool medicine_hat = false;
    float expected;
    bool restored = false;
  } cases[] = {
      {.name = "hurt and not hit for long", .health = 50.0f, .expected = 60.0f},
      {.name = "hit 0.5 s ago waits", .health = 50.0f, .hit_ago = 0.5, .expected = 50.0f},
      {.name = "exactly the waiting time still waits", .health = 50.0f, .hit_ago = 5.0, .expected = 50.0f},
      {.name = "capped at the maximum", .health = 95.0f, .expected = 100.0f, .restored = true},
      {.name = "within 0.1 counts as full", .health = 99.95f, .expected = 99.95f},
      {.name = "dead stays dead", .health = 0.0f, .expected = 0.0f},
      {.name = "below zero stays", .health = -3.0f, .expected = -3.0f},
      {.name = "no number stays none", .health = kNaN, .expected = kNaN},
      {.name = "maximum no number", .health = 50.0f, .max_health = kNaN, .expected = 50.0f},
      {.name = "buff ignores the recent hit", .health = 50.0f, .hit_ago = 0.5, .regeneration_buff = true,
       .expected = 70.0f},
      {.name = "buff and natural in one step", .health = 50.0f, .regeneration_buff = true, .expected = 80.0f},
      {.name = "buff then natural fill once", .health = 75.0f, .regeneration_buff = true, .expected = 100.0f,
       .restored = true},
      {.name = "buff fills, natural has nothing left", .health = 85.0f, .regeneration_buff = true,
       .expected = 100.0f, .restored = true},
      {.name = "medicine hat halves the wait", .health = 50.0f, .hit_ago = 3.0, .medicine_hat = true,
       .expected = 65.0f},
      {.name = "medicine hat but still too soon", .health = 50.0f, .hit_ago = 2.0, .medicine_hat = true,
       .expected = 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buff gives 0.2 x 100 = 20 a step, and with the natural 10 this makes 50 into 80. The hat
    // cuts the wait to 5 x 0.5 = 2.5 s, so a hit 3 s ago no longer blocks but one 2 s ago does,
    // and raises the natural gain to 10 x 1.5 = 15.
    RegenerationWorld w({.period = 1.0, .buff_speed = 0.2f, .medicine_wait = 0.5, .medicine_speed = 1.5f});
    const double now = 100.0 + 2.0;  // the time after the step's run
    // A hit 5 s ago is stored as 102 - 5 = 97. The system then sees exactly the timeout, which is
    // not yet enough.
    const ecs::Entity e = w.creature(c.health, c.max_health, c.regeneration, now - c.hit_ago);
    if (c.regeneration_buff) {
      buff::BuffComponent buffs;
      buff::add_buff(buffs, buff::BuffKind::Regeneration, 30.0);
      w.world.insert(e, buffs);
    }
    // Rows without a buff or a hat have no such component at all, so they also check that both are
    // optional.
    if (c.medicine_hat) {
      inventory::InventoryComponent inventory;
      inventory::ItemInfo hat;
      hat.item_type = inventory::item::MedicineHat;
      inventory.hat_slot.value.stack = inventory::make_item_stack(hat, 1);
      w.world.insert(e, inventory);
    }
    w.step();
    // NaN is unequal even to itself, so this row cannot use the float comparison.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(w.health(e)));
    } else {
      EXPECT_FLOAT_EQ(w.health(e), c.expected);
    }
    // The whole list is compared, so an entity filled by buff and natural regeneration together
    // must be reported exactly once. Health that was already counted as full, such as 99.95,
    // reports nothing.
    EXPECT_EQ(w.restored_entities(), c.restored ? std::vector<ecs::Entity>{e} : std::vector<ecs::Entity>{});
  }
}

TEST(Regeneration, TheBuffWithoutASpeedAddsNothingButNaturalRegenerationRuns) {
  RegenerationWorld w({.period = 1.0, .buff_speed = 0.0f});
  // Hit at 101 and looked at when the time is 102: 1 s is less than the wait of 5 s, so only the
  // buff could heal this one, and its speed is 0.
  const ecs::Entity recent = w.creature(50.0f, 100.0f, {.timeout = 5.0, .speed = 0.1f}, 101.0);
  const ecs::Entity rested = w.creature(50.0f, 100.0f, {.timeout = 5.0, .speed = 0.1f}, 0.0);
  for (ecs::Entity e : {recent, rested}) {
    buff::BuffComponent buffs;
    buff::add_buff(buffs, buff::BuffKind::Regeneration, 30.0);
    w.world.insert(e, buffs);
  }
  w.step();
  EXPECT_FLOAT_EQ(w.health(recent), 50.0f);
  EXPECT_FLOAT_EQ(w.health(rested), 60.0f);
}

TEST(Regeneration, OnlyEntitiesWithAllThreeRecordsRegenerate) {
  RegenerationWorld w;
  // The control: its gain proves that a step took place, so the unchanged health of the other two
  // comes from the missing record.
  const ecs::Entity full_set = w.creature(50.0f, 100.0f, {.timeout = 0.0, .speed = 0.1f});
  const ecs::Entity no_receiver = w.creature(50.0f, 100.0f, {.timeout = 0.0, .speed = 0.1f});
  w.world.remove<damage::DamageReceiverComponent>(no_receiver);
  const ecs::Entity no_regeneration = w.creature(50.0f, 100.0f, {.timeout = 0.0, .speed = 0.1f});
  w.world.remove<RegenerationComponent>(no_regeneration);
  w.step();
  EXPECT_FLOAT_EQ(w.health(full_set), 60.0f);
  EXPECT_FLOAT_EQ(w.health(no_receiver), 50.0f);
  EXPECT_FLOAT_EQ(w.health(no_regeneration), 50.0f);
}

TEST(Regeneration, ReadsItsSettingsWithDefaults) {
  // With an empty configuration the buff adds 0, and the hat's factors of 1 change neither the
  // wait nor the speed.
  const auto defaults = read_regeneration_settings(Config{});
  EXPECT_DOUBLE_EQ(defaults.period, 1.0);
  EXPECT_FLOAT_EQ(defaults.buff_speed, 0.0f);
  EXPECT_DOUBLE_EQ(defaults.medicine_wait, 1.0);
  EXPECT_FLOAT_EQ(defaults.medicine_speed, 1.0f);
  const auto read = read_regeneration_settings(
      Config::from_json_text(R"({"regeneration": {"timeout": 2.5}, "buffs": {"regeneration": {"speed": 0.05}},
                                 "hats": {"medicinehat": {"restore_coef": 0.5, "speed_coef": "x"}}})")
          .value());
  // The period comes from the key regeneration.timeout, which is not the timeout in
  // RegenerationComponent; that one is the wait after a hit.
  EXPECT_DOUBLE_EQ(read.period, 2.5);
  EXPECT_FLOAT_EQ(read.buff_speed, 0.05f);
  // Read from restore_coef although its neighbour speed_coef is unreadable: each key falls back on
  // its own.
  EXPECT_DOUBLE_EQ(read.medicine_wait, 0.5);
  EXPECT_FLOAT_EQ(read.medicine_speed, 1.0f);  // unreadable: the default
}

}  // namespace regeneration_cases
}  // namespace velmoran::modules::regeneration
