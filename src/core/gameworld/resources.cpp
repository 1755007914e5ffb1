#include "core/gameworld/resources.h"

namespace velmoran::core::gameworld {

SystemTimer start_system_timer(std::string_view name) {
  return SystemTimer{std::string(name), std::chrono::steady_clock::now()};
}

TimingRecord end_system_timer(const SystemTimer& timer) {
  const auto elapsed = std::chrono::steady_clock::now() - timer.start;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return TimingRecord{timer.name, ns > 0 ? static_cast<std::uint64_t>(ns) : 0};
}

void record_system_time(PerfStatistics& perf, TimingRecord record) {
  std::string key = record.name;
  perf.records.insert_or_assign(std::move(key), std::move(record));
}

void record_system_time(PerfStatistics& perf, std::string_view name, std::uint64_t elapsed_ns) {
  if (const auto it = perf.records.find(name); it != perf.records.end()) {
    it->second.elapsed_ns = elapsed_ns;
    return;
  }
  perf.records.emplace(std::string(name), TimingRecord{std::string(name), elapsed_ns});
}

}  // namespace velmoran::core::gameworld
