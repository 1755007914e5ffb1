#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "modules/metricset/components.h"

namespace velmoran::modules::metricset {

MetricSetHandle new_metric_set() { return std::make_shared<LockedMetricSet>(); }

namespace {

std::int32_t saturating_int32(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exact as a float; everything from it up saturates.
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

TickLoads tick_loads(const std::deque<std::int32_t>& ticks_ms) {
  TickLoads loads;
  if (ticks_ms.empty()) return loads;
  // Unsigned arithmetic wraps without undefined behaviour; the result is the
  // 32-bit two's complement sum.
  std::uint32_t sum = 0;
  loads.max = ticks_ms.front();
  loads.min = ticks_ms.front();
  for (std::int32_t ms : ticks_ms) {
    sum += static_cast<std::uint32_t>(ms);
    if (ms > loads.max) loads.max = ms;
    if (ms < loads.min) loads.min = ms;
  }
  const float mean = static_cast<float>(static_cast<std::int32_t>(sum)) / static_cast<float>(ticks_ms.size());
  loads.avg = saturating_int32(std::round(mean));  // std::round: halves away from zero
  return loads;
}

std::uint64_t count_or_zero(std::int64_t count) { return count > 0 ? static_cast<std::uint64_t>(count) : 0; }

void write_server_metrics(const MetricSet& set, std::string& sink) {
  fmt::format_to(std::back_inserter(sink),
                 "{{\"client_count\":{},\"players_count\":{},\"load_avg\":{},\"load_max\":{},\"load_min\":{},"
                 "\"auth_events\":{},\"pubsub_incoming_events\":{},\"pubsub_outcoming_events\":{},"
                 "\"connection_events\":{},\"disconnection_events\":{}",
                 set.client_count, set.players_count, set.load_avg, set.load_max, set.load_min, set.auth_events,
                 set.pubsub_incoming_events, set.pubsub_outcoming_events, set.connection_events,
                 set.disconnection_events);
  if (set.allocations) fmt::format_to(std::back_inserter(sink), ",\"allocations\":{}", *set.allocations);
  sink += '}';
}

}  // namespace velmoran::modules::metricset
