#pragma once
// Builds the dispatcher of the game from the schedule and the systems that the
// modules registered.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/dispatcher.h"
#include "core/gameworld/schedule.h"
#include "core/gameworld/system_registry.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {

struct BuiltDispatcher {
  ecs::Dispatcher dispatcher;
  std::size_t built = 0;
  std::vector<std::string> left_out;  // rows with no registered system, in schedule order
};

// The dependencies of row `position` among the built rows: a dependency that is
// not built is replaced by its own dependencies, recursively, so the order
// between the built systems stays what the full schedule makes it.
std::vector<std::string_view> effective_dependencies(std::span<const ScheduleRow> rows,
                                                     const std::vector<bool>& built, std::size_t position);

// Checks the schedule, then constructs and registers each registered system in
// schedule order. Systems without a registration are left out and counted in
// one info line. Fails with the first configuration error of a system's
// required settings, or a broken schedule.
Expected<BuiltDispatcher> create_dispatcher(const Config& config, const SystemRegistry& registry,
                                            std::span<const ScheduleRow> rows = system_schedule(),
                                            std::size_t worker_threads = 0);

// The required settings of the systems that take them at construction:
// `viewport.width_limit`, `viewport.height_limit` (signed 32-bit integers) and
// `server.auth_url` (text). Checked at start-up whether or not those systems
// are built yet, so a configuration without them never starts.
Expected<bool> check_required_system_settings(const Config& config);

}  // namespace velmoran::core::gameworld
