#pragma once
// The metric set: a small record of server metrics that outside monitoring
// reads as JSON on "/metricset". `MetricSetSystem` refreshes it once per tick
// from the world; the web server only reads it. One record is shared between
// the world and the web server behind one lock, a leaf lock: nothing else is
// taken while it is held.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmoran::modules::metricset {

// Every field starts at zero. The order is the order of the JSON form.
// `allocations` is there only in a server that counts its heap allocations
// (utils/allocation_count.h): the count since the process started.
struct MetricSet {
  std::uint64_t client_count = 0;
  std::uint64_t players_count = 0;
  std::int32_t load_avg = 0;
  std::int32_t load_max = 0;
  std::int32_t load_min = 0;
  std::uint64_t auth_events = 0;
  std::uint64_t pubsub_incoming_events = 0;
  std::uint64_t pubsub_outcoming_events = 0;
  std::uint64_t connection_events = 0;
  std::uint64_t disconnection_events = 0;
  std::optional<std::uint64_t> allocations;
};

// One metric set behind its lock. Whoever reads or writes `set` holds
// `mutex` for the whole of its work, so a reader sees one tick's update whole.
struct LockedMetricSet {
  std::mutex mutex;
  MetricSet set;
};

// Shared ownership of the one metric set of the process.
using MetricSetHandle = std::shared_ptr<LockedMetricSet>;

// A new metric set, every field zero.
MetricSetHandle new_metric_set();

// World resource: the world's handle on the metric set.
struct SharedMetricSet {
  MetricSetHandle handle;
};

// Mean, longest and shortest work time of the recent ticks, milliseconds.
struct TickLoads {
  std::int32_t avg = 0;
  std::int32_t max = 0;
  std::int32_t min = 0;
};

// The loads of a list of tick work times (whole milliseconds, each below
// 2^31): the mean is the 32-bit wrapping sum divided by the count, both as
// 32-bit floats, rounded half away from zero and saturated into 32 bits (not
// a number gives 0). All zero for an empty list.
TickLoads tick_loads(const std::deque<std::int32_t>& ticks_ms);

// A signed count as the metric set keeps it: 0 when negative.
std::uint64_t count_or_zero(std::int64_t count);

// Appends the JSON form of `set` to `sink`: one compact object with the ten
// members in field order, each a decimal integer, then `allocations` when the
// set has it.
void write_server_metrics(const MetricSet& set, std::string& sink);

}  // namespace velmoran::modules::metricset
