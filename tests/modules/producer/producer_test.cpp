// Producers: the production clock (overshoot carried, standing still while
// full), the amount per step and the settings reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/ecs/system.h"
#include "modules/producer/settings.h"
#include "modules/producer/systems/producers.h"

namespace velmoran::modules::producer {
namespace producer_cases {

// Runs the producer system tick by tick in a small world, and calls its two amount helpers and its
// settings reader directly. The world tests create producers, advance them with tick() and read
// the component back through of(). Each producer's clock carries over from one tick to the next,
// so the number and length of the earlier ticks decide which tick produces.
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();

struct ProducerWorld {
  ecs::World world;
  ProducerSystem system;

  // Has to come before anything else: tick() and the power test fetch Time and
  // MonumentPoweredEntities without ever inserting them.
  ProducerWorld() { ecs::ensure_access<ProducerSystem>(world); }

  // The clock starts at a full period, so with a positive period the first step needs more than
  // one period of ticks. Every producer gets the modifier 2.5, so a test can tell by the amount
  // whether it was applied.
  ecs::Entity producer(double period, std::int32_t speed, std::int32_t max, std::int32_t count = 0) {
    const ecs::Entity e = world.create_entity();
    ProducerComponent p;
    p.time_left = period;
    p.produce_timeout = period;
    p.produce_speed = speed;
    p.item_count_max.value = max;
    p.item_count.value = count;
    p.monument_speed_modifier = 2.5f;
    world.insert(e, p);
    return e;
  }
  ProducerComponent& of(ecs::Entity e) { return *world.get_mut<ProducerComponent>(e); }
  void tick(double seconds) {
    world.fetch_mut<core::gameworld::Time>().delta = seconds;
    world.maintain();
    system.run(world);
  }
};

// A period of 2 s, 3 items a step, room for 10, exact 1 s ticks: a step when
// the clock drops below 0 (not at 0), the overshoot carried; full at 10,
// where the clock stops; emptied, it waits out what was left.
TEST(ProducerSystem, FillsAtSecondsThreeFiveSevenNineThenWaitsUntilEmptied) {
  ProducerWorld w;
  const ecs::Entity mine = w.producer(2.0, 3, 10);
  std::vector<std::int32_t> counts;
  for (int second = 1; second <= 12; ++second) {
    w.tick(1.0);
    counts.push_back(w.of(mine).item_count.value);
  }
  // The clock runs 2, 1, 0, -1; the step at second 3 adds the period and leaves 1, so the next one
  // follows two ticks later. The fourth step would make 12 and is cut to 10.
  EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 0, 3, 3, 6, 6, 9, 9, 10, 10, 10, 10}));
  // The step at second 9 left -1 + 2 = 1, and the three full ticks after it took nothing off.
  EXPECT_DOUBLE_EQ(w.of(mine).time_left, 1.0);
  EXPECT_TRUE(w.of(mine).item_count.dirty);

  w.of(mine).item_count.value = 0;
  w.tick(1.0);
  EXPECT_EQ(w.of(mine).item_count.value, 0);
  // From the kept 1 the clock goes to 0, which is not yet due, and then to -1, which produces.
  w.tick(1.0);
  EXPECT_EQ(w.of(mine).item_count.value, 3);
}

TEST(ProducerSystem, ALongTickProducesOnceAndNonPositivePeriodsEveryTick) {
  ProducerWorld w;
  const ecs::Entity slow = w.producer(2.0, 3, 100);
  w.tick(7.0);
  EXPECT_EQ(w.of(slow).item_count.value, 3);
  // 2 - 7 = -5, and the single step adds one period only: -5 + 2 = -3. Missed periods are made up
  // one per tick.
  EXPECT_DOUBLE_EQ(w.of(slow).time_left, -3.0);  // carried: due again next tick
  w.tick(0.05);
  EXPECT_EQ(w.of(slow).item_count.value, 6);

  // At -1e308 the clock and the period are both near the limit of a double. Adding one to the
  // other would give minus infinity, which the finite check below rules out.
  for (const double period : {0.0, -1.0, -1e308}) {
    SCOPED_TRACE(period);
    const ecs::Entity eager = w.producer(period, 1, 100);
    for (int i = 0; i < 5; ++i) w.tick(0.05);
    EXPECT_EQ(w.of(eager).item_count.value, 5);
    EXPECT_TRUE(std::isfinite(w.of(eager).time_left));
  }
}

TEST(ProducerSystem, MonumentPowerScalesTheSpeedOnlyForPoweredProducers) {
  ProducerWorld w;
  const ecs::Entity plain = w.producer(1.0, 2, 100);
  const ecs::Entity powered = w.producer(1.0, 2, 100);
  // 1 - 1.5 = -0.5 produces and leaves 0.5; the second tick reaches -1 and produces again. Each
  // tick is therefore exactly one step for both producers.
  w.tick(1.5);
  EXPECT_EQ(w.of(plain).item_count.value, 2);
  EXPECT_EQ(w.of(powered).item_count.value, 2);  // nothing is powered: factor 1
  w.world.fetch_mut<MonumentPoweredEntities>().entities[powered] = false;  // the flag is not looked at
  w.tick(1.5);
  EXPECT_EQ(w.of(plain).item_count.value, 4);
  EXPECT_EQ(w.of(powered).item_count.value, 7);  // 2 × 2.5 = 5
}

TEST(ProducerSystem, CountsSaturateInsteadOfOverflowing) {
  ProducerWorld w;
  // Only 5 more fit, while the step brings kMost; a plain 32-bit sum would overflow before it
  // could be compared with the maximum.
  const ecs::Entity big = w.producer(1.0, kMost, kMost, kMost - 5);
  w.tick(1.5);
  EXPECT_EQ(w.of(big).item_count.value, kMost);
  // A negative speed takes items away, and the count stops at 0.
  const ecs::Entity draining = w.producer(1.0, -kMost, 10, 3);
  w.tick(1.5);
  EXPECT_EQ(w.of(draining).item_count.value, 0);

  struct Case {
    std::int32_t speed;
    float factor;
    std::int32_t amount;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{3, 1.0f, 3},      {3, 2.5f, 7},           {kMost, 2.0f, kMost}, {3, inf, kMost},
                        {-3, inf, -kMost - 1}, {3, nan, 0},         {0, inf, 0},          {3, 0.0f, 0}};
  // 3 x 2.5 = 7.5 loses its fraction and gives 7. Infinity ends at the 32-bit limit of its sign,
  // while NaN, and 0 x infinity which is also NaN, give 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << " x " << c.factor);
    EXPECT_EQ(produced_amount(c.speed, c.factor), c.amount);
  }
  EXPECT_EQ(stored_after(kMost, kMost, kMost), kMost);
  EXPECT_EQ(stored_after(5, -kMost - 1, 10), 0);
  // The floor of 0 wins over a negative maximum.
  EXPECT_EQ(stored_after(0, 3, -5), 0);
}

TEST(ProducerSettings, ReadsEachKeyAndKeepsWhatIsMissingUnreadableOrNotFinite) {
  const auto full = Config::from_json_text(R"({"entities": {"goldmine": {"producer": {
      "item_type": "GOLDORE", "item_count_max": 30, "produce_speed": 2, "monument_speed_modifier": 1.5,
      "produce_timeout": 12.5}}}})");
  ProducerComponent mine;
  read_producer_config(mine, "entities.goldmine", full.value());
  EXPECT_EQ(mine.item_type.value, inventory::item::GoldOre);
  EXPECT_EQ(mine.item_count_max.value, 30);
  EXPECT_EQ(mine.produce_speed, 2);
  EXPECT_FLOAT_EQ(mine.monument_speed_modifier, 1.5f);
  // One key, produce_timeout, fills both the clock and the period, so a configured producer starts
  // with a full wait.
  EXPECT_EQ(mine.time_left, 12.5);
  EXPECT_EQ(mine.produce_timeout, 12.5);
  EXPECT_EQ(mine.item_count.value, 0);
  // The replicated fields take the value and keep the builder's flags.
  for (const bool setted : {mine.item_type.is_setted, mine.item_count.is_setted, mine.item_count_max.is_setted}) {
    EXPECT_FALSE(setted);
  }
  EXPECT_TRUE(mine.item_type.dirty && mine.item_count.dirty && mine.item_count_max.dirty);

  // Texts as the environment gives them: "nan", "inf", a number too big for
  // 32 bits (the modifier) or for 64 (the timeout), an integer beyond 32 bits.
  const auto bad = Config::from_json_text(R"({"entities": {"goldmine": {"producer": {
      "item_type": "no such item", "item_count_max": 3000000000, "produce_speed": "many",
      "monument_speed_modifier": "1e39", "produce_timeout": "nan"}}},
      "entities2": {"goldmine": {"producer": {"monument_speed_modifier": "nan", "produce_timeout": "inf"}}},
      "entities3": {"goldmine": {"producer": {"produce_timeout": "1e400"}}}})");
  for (const char* prefix : {"entities.goldmine", "entities2.goldmine", "entities3.goldmine"}) {
    SCOPED_TRACE(prefix);
    // A fresh component for each prefix, so the values expected below are its defaults. The second
    // and third prefixes leave out most keys, which checks missing keys along with refused ones.
    ProducerComponent kept;
    read_producer_config(kept, prefix, bad.value());
    EXPECT_EQ(kept.item_type.value, inventory::item::Sword);
    EXPECT_EQ(kept.item_count_max.value, 0);
    EXPECT_EQ(kept.produce_speed, 0);
    EXPECT_EQ(kept.monument_speed_modifier, 0.0f);
    // A refused timeout leaves the clock and the period both untouched.
    EXPECT_EQ(kept.time_left, 0.0);
    EXPECT_EQ(kept.produce_timeout, 0.0);
  }
}

}  // namespace producer_cases
}  // namespace velmoran::modules::producer
