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

const SystemRegistry::Factory* SystemRegistry::find(std::string_view dispatcher_name) const {
  auto it = factories_.find(dispatcher_name);
  return it == factories_.end() ? nullptr : &it->second;
}

}  // namespace velmoran::core::gameworld
