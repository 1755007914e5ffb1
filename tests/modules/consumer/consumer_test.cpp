// The station record's fill level and its settings reader.
#include <gtest/gtest.h>

#include "modules/consumer/components.h"
#include "modules/consumer/settings.h"

namespace velmoran::modules::consumer {
namespace {

TEST(ConsumerProgress, FillLevelIsZeroWithoutCapacity) {
  struct Case {
    std::int32_t count, max;
    float level;
  };
  const Case cases[] = {
      {3, 10, 0.3f}, {10, 10, 1.0f}, {0, 10, 0.0f}, {0, 0, 0.0f}, {5, 0, 0.0f}, {5, -1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of " << c.max);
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
  EXPECT_EQ(station.countdown, 7.5);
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
  EXPECT_EQ(kept.countdown, 0.0);
  EXPECT_EQ(kept.consume_timeout, 0.0);
}

}  // namespace
}  // namespace velmoran::modules::consumer
