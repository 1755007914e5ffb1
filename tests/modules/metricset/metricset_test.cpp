// The metric set: load rounding and clamping, the JSON form, and the
// system's event counts across its first and later runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "core/gameworld/resources.h"
#include "modules/metricset/components.h"
#include "modules/metricset/systems/metricset.h"

namespace velmoran::modules::metricset {
namespace metricset_cases {

constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(MetricSetLoads, MeanRoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    const char* name;
    std::deque<std::int32_t> ticks;
    TickLoads expected;
  };
  const std::vector<Case> cases = {
      {"empty health", {}, {0, 0, 0}},
      {"one entry", {7}, {7, 7, 7}},
      {"1 and 2", {1, 2}, {2, 2, 1}},
      {"10 and 11", {10, 11}, {11, 11, 10}},
      {"below a half rounds down", {1, 1, 2}, {1, 2, 1}},
      {"order does not matter", {30, 5, 12, 5}, {13, 30, 5}},
      // The sum wraps in 32 bits: two large entries give a negative mean.
      {"wrapping sum", {kMax32, 1}, {-1073741824, kMax32, 1}},
      // 2^31 - 1 becomes 2^31 as a float: the mean saturates instead of overflowing.
      {"top entry saturates", {kMax32}, {kMax32, kMax32, kMax32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TickLoads loads = tick_loads(c.ticks);
    EXPECT_EQ(loads.avg, c.expected.avg);
    EXPECT_EQ(loads.max, c.expected.max);
    EXPECT_EQ(loads.min, c.expected.min);
  }
}

TEST(MetricSetLoads, NegativeCountsGiveZeroNotAWrappedValue) {
  EXPECT_EQ(count_or_zero(-1), 0u);
  EXPECT_EQ(count_or_zero(std::numeric_limits<std::int64_t>::min()), 0u);
  EXPECT_EQ(count_or_zero(0), 0u);
  EXPECT_EQ(count_or_zero(12), 12u);
}

TEST(MetricSetJson, CompactMembersInFieldOrder) {
  std::string zero = "prefix:";
  write_server_metrics(MetricSet{}, zero);
  EXPECT_EQ(zero,
            "prefix:{\"client_count\":0,\"players_count\":0,\"load_avg\":0,\"load_max\":0,\"load_min\":0,"
            "\"auth_events\":0,\"pubsub_incoming_events\":0,\"pubsub_outcoming_events\":0,\"connection_events\":0,"
            "\"disconnection_events\":0}");

  MetricSet set;
  set.client_count = 1;
  set.players_count = 2;
  set.load_avg = -3;
  set.load_max = 4;
  set.load_min = std::numeric_limits<std::int32_t>::min();
  set.auth_events = 6;
  set.pubsub_incoming_events = 7;
  set.pubsub_outcoming_events = 8;
  set.connection_events = 9;
  set.disconnection_events = std::numeric_limits<std::uint64_t>::max();
  std::string filled;
  write_server_metrics(set, filled);
  EXPECT_EQ(filled,
            "{\"client_count\":1,\"players_count\":2,\"load_avg\":-3,\"load_max\":4,\"load_min\":-2147483648,"
            "\"auth_events\":6,\"pubsub_incoming_events\":7,\"pubsub_outcoming_events\":8,\"connection_events\":9,"
            "\"disconnection_events\":18446744073709551615}");

  // A server that counts its allocations adds the count last.
  for (const std::uint64_t count : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()}) {
    MetricSet counted;
    counted.allocations = count;
    std::string text;
    write_server_metrics(counted, text);
    EXPECT_EQ(text,
              "{\"client_count\":0,\"players_count\":0,\"load_avg\":0,\"load_max\":0,\"load_min\":0,"
              "\"auth_events\":0,\"pubsub_incoming_events\":0,\"pubsub_outcoming_events\":0,\"connection_events\":0,"
              "\"disconnection_events\":0,\"allocations\":" + std::to_string(count) + "}");
  }
}

// A world with the resources the system reads and the five channels.
struct MetricWorld {
  ecs::World world;
  MetricSetHandle handle = new_metric_set();
  std::shared_ptr<network::ServerInfo> info = std::make_shared<network::ServerInfo>();
  MetricSetSystem system;

  MetricWorld() {
    world.insert_resource(SharedMetricSet{handle});
    world.insert_resource(network::SharedServerInfo{info});
    world.insert_resource(core::gameworld::Health{});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(ecs::EventChannel<authentication::AuthorizedEvent>{});
    world.insert_resource(ecs::EventChannel<accounts::PubSubIncomingEvent>{});
    world.insert_resource(ecs::EventChannel<accounts::PubSubOutcomingEvent>{});
    world.insert_resource(ecs::EventChannel<network::ConnectedEvent>{});
    world.insert_resource(ecs::EventChannel<network::DisconnectedEvent>{});
    // Other systems read these channels too, so events written before the
    // first run are kept in them.
    world.fetch_mut<ecs::EventChannel<authentication::AuthorizedEvent>>().register_reader();
    world.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>().register_reader();
    world.fetch_mut<ecs::EventChannel<accounts::PubSubOutcomingEvent>>().register_reader();
    world.fetch_mut<ecs::EventChannel<network::ConnectedEvent>>().register_reader();
    world.fetch_mut<ecs::EventChannel<network::DisconnectedEvent>>().register_reader();
  }

  // `n` events on each channel, as many as the channel's position in the
  // table below times n, so a count landing in the wrong field shows.
  void write_events(int n) {
    for (int i = 0; i < n; ++i) {
      world.fetch_mut<ecs::EventChannel<authentication::AuthorizedEvent>>().write({});
      for (int k = 0; k < 2; ++k) world.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>().write({});
      for (int k = 0; k < 3; ++k) world.fetch_mut<ecs::EventChannel<accounts::PubSubOutcomingEvent>>().write({});
      for (int k = 0; k < 4; ++k) world.fetch_mut<ecs::EventChannel<network::ConnectedEvent>>().write({});
      for (int k = 0; k < 5; ++k) world.fetch_mut<ecs::EventChannel<network::DisconnectedEvent>>().write({});
    }
  }

  MetricSet snapshot() {
    std::lock_guard lock(handle->mutex);
    return handle->set;
  }
};

void expect_event_counts(const MetricSet& set, std::uint64_t n) {
  EXPECT_EQ(set.auth_events, n);
  EXPECT_EQ(set.pubsub_incoming_events, 2 * n);
  EXPECT_EQ(set.pubsub_outcoming_events, 3 * n);
  EXPECT_EQ(set.connection_events, 4 * n);
  EXPECT_EQ(set.disconnection_events, 5 * n);
}

TEST(MetricSetSystemTest, CountsOnlyEventsAfterTheFirstRunEachExactlyOnce) {
  MetricWorld w;
  // Written before the first run: never counted.
  w.write_events(3);
  w.system.run(w.world);
  expect_event_counts(w.snapshot(), 0);

  w.write_events(2);
  w.system.run(w.world);
  expect_event_counts(w.snapshot(), 2);

  // Runs skipped (events of several ticks waiting) and runs with nothing new.
  w.write_events(1);
  w.world.maintain();
  w.write_events(4);
  w.world.maintain();
  w.system.run(w.world);
  w.system.run(w.world);
  w.system.run(w.world);
  expect_event_counts(w.snapshot(), 7);
  EXPECT_TRUE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("MetricSetSystem"));
}

TEST(MetricSetSystemTest, SnapshotFieldsFollowTheLastTick) {
  MetricWorld w;
  w.info->raise_client_count();
  w.info->raise_client_count();
  w.info->raise_player_count();
  auto& health = w.world.fetch_mut<core::gameworld::Health>();
  health.push(10);
  health.push(11);
  w.system.run(w.world);
  MetricSet set = w.snapshot();
  EXPECT_EQ(set.client_count, 2u);
  EXPECT_EQ(set.players_count, 1u);
  EXPECT_EQ(set.load_avg, 11);
  EXPECT_EQ(set.load_max, 11);
  EXPECT_EQ(set.load_min, 10);

  // Overwritten every tick, down to zero for an empty list.
  w.info->lower_client_count();
  w.info->lower_player_count();
  w.world.fetch_mut<core::gameworld::Health>().ticks_ms.clear();
  w.system.run(w.world);
  set = w.snapshot();
  EXPECT_EQ(set.client_count, 1u);
  EXPECT_EQ(set.players_count, 0u);
  EXPECT_EQ(set.load_avg, 0);
  EXPECT_EQ(set.load_max, 0);
  EXPECT_EQ(set.load_min, 0);
}

}  // namespace metricset_cases
}  // namespace velmoran::modules::metricset
