#include "core/gameworld/system_registry.h"

#include <fmt/format.h>

#include <stdexcept>

#include "core/gameworld/schedule.h"

namespace velmoran::core::gameworld {

void SystemRegistry::add(std::string_view dispatcher_name, std::string_view timer_name, Factory factory) {
  const ScheduleRow* row = find_schedule_row(dispatcher_name);
  if (!row) throw std::logic_error(fmt::format("system '{}' has no row in the schedule", dispatcher_name));
  if (row->timer_name != timer_name) {
    throw std::logic_error(fmt::format("system '{}' records its time as '{}', the schedule says '{}'",
                                       dispatcher_name, timer_name, row->timer_name));
  }
  if (!factories_.emplace(std::string(dispatcher_name), std::move(factory)).second) {
    throw std::logic_error(fmt::format("system '{}' is registered twice", dispatcher_name));
  }
}

void record_timed_run(ecs::World& world, std::string_view timer_name, std::chrono::steady_clock::time_point start,
                      TimingRecords::Hint& hint) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  world.fetch_mut<PerfStatistics>().records.put(timer_name, ns > 0 ? static_cast<std::uint64_t>(ns) : 0, hint);
}

const SystemRegistry::Factory* SystemRegistry::find(std::string_view dispatcher_name) const {
  auto it = factories_.find(dispatcher_name);
  return it == factories_.end() ? nullptr : &it->second;
}

}  // namespace velmoran::core::gameworld
