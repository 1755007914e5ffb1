#pragma once
// The schedule of the game's systems: one row per system in registration
// order, with its dispatcher name, the name under which it records its run
// time (empty for the systems that record none) and the systems it runs after.
// This table is the map of one tick; each system lives in a file named after
// its dispatcher name.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::core::gameworld {

struct ScheduleRow {
  std::string_view dispatcher_name;
  std::string_view timer_name;  // empty: the system records no time
  std::vector<std::string_view> runs_after;
};

// The 232 rows of the game, in registration order.
const std::vector<ScheduleRow>& system_schedule();

// Checks a schedule: every dispatcher name is non-empty and unique, every
// timer name is unique, and every dependency names a row registered earlier
// (an unknown or later name, or a row naming itself, is rejected), once.
// Returns the first problem found as text, or nothing when the table is sound.
std::optional<std::string> validate_schedule(std::span<const ScheduleRow> rows);

// The row of a dispatcher name, or nullptr.
const ScheduleRow* find_schedule_row(std::string_view dispatcher_name);

}  // namespace velmoran::core::gameworld
