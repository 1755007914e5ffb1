// The per-system run timer: one record per timer name, replaced by each run.
#include "core/gameworld/resources.h"

#include <gtest/gtest.h>

#include "core/ecs/world.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::core::gameworld {
namespace resources_cases {

TEST(SystemTimer, EachNameKeepsOneRecordWithItsLastTime) {
  PerfStatistics perf;
  const std::string_view long_name = "AnInteractionSearchLikeName";
  record_system_time(perf, long_name, 5);
  record_system_time(perf, long_name, 7);
  record_system_time(perf, "short", 1);
  record_system_time(perf, TimingRecord{"short", 3});
  ASSERT_EQ(perf.records.size(), 2u);
  EXPECT_EQ(perf.records.at(std::string(long_name)).elapsed_ns, 7u);
  EXPECT_EQ(perf.records.at(std::string(long_name)).name, long_name);
  EXPECT_EQ(perf.records.at("short").elapsed_ns, 3u);
  record_system_time(perf, "short", 4);
  EXPECT_EQ(perf.records.at("short").elapsed_ns, 4u);
  EXPECT_EQ(perf.records.size(), 2u);

  ecs::World world;
  world.insert_resource(PerfStatistics{});
  int runs = 0;
  for (int i = 0; i < 2; ++i) timed_run(world, long_name, [&] { ++runs; });
  EXPECT_EQ(runs, 2);
  const auto& records = world.fetch<PerfStatistics>().records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.begin()->first, long_name);
  EXPECT_EQ(records.begin()->second.name, long_name);
}

}  // namespace resources_cases
}  // namespace velmoran::core::gameworld
