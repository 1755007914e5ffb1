#include "core/gameworld/schedule.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmoran::core::gameworld {
namespace schedule_cases {

TEST(Schedule, GameTableIsSound) {
  const auto& rows = system_schedule();
  ASSERT_EQ(rows.size(), 232u);
  EXPECT_EQ(validate_schedule(rows), std::nullopt);
  const auto timed = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return !r.timer_name.empty(); });
  EXPECT_EQ(timed, 227);
}

TEST(Schedule, NamesAndDependencyCountsOfKeySystems) {
  struct Case { std::string_view name; std::string_view timer; std::size_t deps; };
  const Case cases[] = {
      {"damage_receive", "DamageReceiveSystem", 15},
      {"gamemode_damage_filter", "GameModeDamageFilterSystem", 14},
      {"replication", "ReplicationSystem", 11},
      {"replication_current_target", "ReplicationCurrentInteractTargetSystem", 10},
      {"network_send", "NetworkSendSystem", 7},
      {"damage_filter_child", "DamageChildFilterSystem", 7},
      {"targetsearch", "TargetSearchSystem", 6},
      {"hierachy", "HierarchySystem", 1},
      {"update_entity_table", "UpdateEntityTableSystem", 1},
      {"guid_track", "GUIDTrackSystem", 0},
      {"server_state", "ServerStateSystem", 0},
      {"AnticheatSuspectBuildRequestsSystem", "AnticheatSuspectBuildRequestsSystem", 2},
      {"physics_report", "", 1},
      {"spawner_report", "", 0},
      {"chat_logging", "", 1},
      {"anchor_system", "", 0},
      {"anchor_alive_system", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScheduleRow* row = find_schedule_row(c.name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timer_name, c.timer);
    EXPECT_EQ(row->runs_after.size(), c.deps);
  }
  EXPECT_EQ(find_schedule_row("hierarchy"), nullptr);  // spelled "hierachy"
  EXPECT_EQ(system_schedule().front().dispatcher_name, "script_register");
  EXPECT_EQ(system_schedule().back().dispatcher_name, "limit_private_players");
}

// The interaction search reads the spatial hash as the last refresh left it,
// right after the previous tick's physics: its row comes before physics and
// the refresh, and as they conflict with it on positions and the hash, the
// dispatcher runs them in row order.
TEST(Schedule, InteractionSearchRunsBeforePhysicsAndTheHashRefresh) {
  const auto& rows = system_schedule();
  auto row_of = [&](std::string_view name) {
    return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.dispatcher_name == name; }) - rows.begin();
  };
  const auto search = row_of("interact_search");
  ASSERT_LT(search, static_cast<std::ptrdiff_t>(rows.size()));
  EXPECT_LT(search, row_of("physics"));
  EXPECT_LT(row_of("physics"), row_of("spatial_hash"));
}

TEST(Schedule, ValidationRejectsBrokenTables) {
  struct Case { const char* name; std::vector<ScheduleRow> rows; std::string_view expected_fragment; };
  const Case cases[] = {
      {"duplicate name", {{"a", "A", {}}, {"a", "B", {}}}, "registered twice"},
      {"unknown dependency", {{"a", "A", {}}, {"b", "B", {"zz"}}}, "'zz'"},
      {"dependency registered later", {{"a", "A", {"b"}}, {"b", "B", {}}}, "'b'"},
      {"depends on itself", {{"a", "A", {"a"}}}, "'a'"},
      {"dependency named twice", {{"a", "A", {}}, {"b", "B", {"a", "a"}}}, "twice"},
      {"duplicate timer", {{"a", "T", {}}, {"b", "T", {}}}, "timer name 'T'"},
      {"empty name", {{"", "A", {}}}, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = validate_schedule(c.rows);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.expected_fragment), std::string::npos) << *error;
  }
  const std::vector<ScheduleRow> untimed = {{"a", "", {}}, {"b", "", {"a"}}};
  EXPECT_EQ(validate_schedule(untimed), std::nullopt);  // several rows without a timer are fine
}

}  // namespace schedule_cases
}  // namespace velmoran::core::gameworld
