// The station record's fill level, its settings reader and the burning step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/ecs/system.h"
#include "modules/consumer/components.h"
#include "modules/consumer/settings.h"
#include "modules/consumer/systems/consumers.h"

namespace velmoran::modules::consumer {
namespace consumer_cases {

TEST(ConsumerProgress, FillLevelIsZeroWithoutCapacity) {
  struct Case {
    std::int32_t count, max;
    float level;
  };
  const Case cases[] = {
      {3, 10, 0.3f}, {10, 10, 1.0f}, {0, 10, 0.0f}, {0, 0, 0.0f}, {5, 0, 0.0f}, {5, -1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " of " << c.max);
    EXPECT_FLOAT_EQ(fill_level(c.count, c.max), c.level);
    ConsumerComponent station;
    station.item_count = c.count;
    station.item_count_max = c.max;
    update_progress(station);
    EXPECT_FLOAT_EQ(station.progress.value, c.level);
    EXPECT_TRUE(station.progress.dirty);
    EXPECT_TRUE(station.progress.is_setted);
  }
}

TEST(ConsumerSettings, ReadsEachKeyAndKeepsWhatIsMissingOrUnreadable) {
  const auto full = Config::from_json_text(R"({"entities": {"bonfire": {"consumer": {
      "item_type": "LOG", "item_count_max": 20, "consume_chunk": 5, "consume_speed": 2, "consume_timeout": 7.5}}}})");
  ConsumerComponent station;
  read_consumer_config(station, "entities.bonfire", full.value());
  EXPECT_EQ(station.item_type, inventory::item::Log);
  EXPECT_EQ(station.item_count_max, 20);
  EXPECT_EQ(station.consume_chunk, 5);
  EXPECT_EQ(station.consume_speed, 2);
  EXPECT_EQ(station.time_left, 7.5);
  EXPECT_EQ(station.consume_timeout, 7.5);
  EXPECT_EQ(station.item_count, 0);
  EXPECT_FALSE(station.progress.is_setted);

  const auto bad = Config::from_json_text(R"({"entities": {"bonfire": {"consumer": {
      "item_type": "no such item", "item_count_max": "many", "consume_chunk": 3000000000}}}})");
  ConsumerComponent kept;
  read_consumer_config(kept, "entities.bonfire", bad.value());
  EXPECT_EQ(kept.item_type, inventory::item::Sword);
  EXPECT_EQ(kept.item_count_max, 0);
  EXPECT_EQ(kept.consume_chunk, 0);
  EXPECT_EQ(kept.time_left, 0.0);
  EXPECT_EQ(kept.consume_timeout, 0.0);

  // Timeouts as the environment may give them keep the default.
  for (const char* text : {"nan", "inf", "-inf", "1e400"}) {
    SCOPED_TRACE(text);
    const auto odd = Config::from_json_text(std::string(R"({"entities": {"bonfire": {"consumer": {"consume_timeout": ")") +
                                            text + R"("}}}})");
    ConsumerComponent waiting;
    waiting.time_left = 4.0;
    waiting.consume_timeout = 4.0;
    read_consumer_config(waiting, "entities.bonfire", odd.value());
    EXPECT_EQ(waiting.time_left, 4.0);
    EXPECT_EQ(waiting.consume_timeout, 4.0);
  }
}

struct StationWorld {
  ecs::World world;
  ConsumerSystem system;

  StationWorld() { ecs::ensure_access<ConsumerSystem>(world); }

  ecs::Entity station(std::int32_t count, std::int32_t max, std::int32_t speed, double timeout) {
    const ecs::Entity e = world.create_entity();
    ConsumerComponent c;
    c.item_count = count;
    c.item_count_max = max;
    c.consume_speed = speed;
    c.time_left = timeout;
    c.consume_timeout = timeout;
    c.progress.dirty = false;
    world.insert(e, c);
    return e;
  }
  ConsumerComponent& of(ecs::Entity e) { return *world.get_mut<ConsumerComponent>(e); }
  void tick(double seconds) {
    world.fetch_mut<core::gameworld::Time>().delta = seconds;
    world.maintain();
    system.run(world);
  }
};

// 5 items, 2 a burn every 2 s, room for 10, exact 1 s ticks: a burn when the
// clock drops below 0, then the full period again (the overshoot dropped).
TEST(ConsumerSystem, BurnsFiveToThreeToOneToZeroThenItsClockStops) {
  StationWorld w;
  const ecs::Entity bonfire = w.station(5, 10, 2, 2.0);
  std::vector<std::int32_t> counts;
  std::vector<float> levels;
  for (int second = 1; second <= 12; ++second) {
    w.tick(1.0);
    counts.push_back(w.of(bonfire).item_count);
    if (w.of(bonfire).progress.dirty) levels.push_back(w.of(bonfire).progress.value);
    w.of(bonfire).progress.dirty = false;
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{5, 5, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0}));
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_FLOAT_EQ(levels[0], 0.3f);
  EXPECT_FLOAT_EQ(levels[1], 0.1f);
  EXPECT_FLOAT_EQ(levels[2], 0.0f);
  EXPECT_DOUBLE_EQ(w.of(bonfire).time_left, 2.0);  // stood still since the last burn

  // A long tick still burns once and starts the full period over.
  const ecs::Entity furnace = w.station(9, 10, 1, 2.0);
  w.tick(7.0);
  EXPECT_EQ(w.of(furnace).item_count, 8);
  EXPECT_DOUBLE_EQ(w.of(furnace).time_left, 2.0);
}

TEST(ConsumerSystem, BadNumbersGiveFiniteProgressSaturatedCountsAndBurnsEveryTick) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  StationWorld w;
  const ecs::Entity no_room = w.station(4, 0, 1, 0.5);
  const ecs::Entity negative_room = w.station(4, -3, 1, 0.5);
  const ecs::Entity eager = w.station(5, 10, 1, -1.0);
  const ecs::Entity all_at_once = w.station(5, 10, kMost, 0.5);
  const ecs::Entity filling = w.station(kMost - 1, kMost, -kMost - 1, 0.5);
  for (int i = 0; i < 3; ++i) w.tick(0.3);
  EXPECT_EQ(w.of(no_room).item_count, 3);
  EXPECT_EQ(w.of(no_room).progress.value, 0.0f);
  EXPECT_EQ(w.of(negative_room).progress.value, 0.0f);
  EXPECT_EQ(w.of(eager).item_count, 2);
  EXPECT_EQ(w.of(all_at_once).item_count, 0);
  EXPECT_EQ(w.of(filling).item_count, kMost);
  for (const ecs::Entity e : {no_room, negative_room, eager, all_at_once, filling}) {
    EXPECT_TRUE(std::isfinite(w.of(e).progress.value));
  }
  EXPECT_EQ(fuel_after(kMost, -kMost - 1), kMost);
  EXPECT_EQ(fuel_after(-kMost - 1, kMost), 0);
}

}  // namespace consumer_cases
}  // namespace velmoran::modules::consumer
