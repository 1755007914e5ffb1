#include "core/gameworld/create_dispatcher.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "core/argconfig/settings_reader.h"
#include "core/gameworld/log_target.h"
#include "utils/log.h"

namespace velmoran::core::gameworld {

namespace {

Expected<std::int32_t> read_required_i32(const Config& config, std::string_view key) {
  auto value = config.get_int(key);
  if (!value) return fail(value.error());
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return fail(fmt::format("invalid value {} of key {}: expected a signed 32 bit integer", *value, key));
  }
  return static_cast<std::int32_t>(*value);
}

// Each built system's timer by dispatcher position (registration order), for
// the record of a tick in which the dispatcher passes it over: its name and,
// once found, its slot in the records, four bytes a system, as some hundred
// of them are passed over in an idle tick.
struct PassedOverTimers {
  static constexpr std::uint32_t kNoTimer = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kNotFound = kNoTimer - 1;
  std::vector<std::string_view> names;
  std::vector<std::uint32_t> slots;
  std::uint64_t records_id = 0;
};

}  // namespace

std::vector<std::string_view> effective_dependencies(std::span<const ScheduleRow> rows,
                                                     const std::vector<bool>& built, std::size_t position) {
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < position; ++i) index.emplace(rows[i].dispatcher_name, i);

  std::vector<std::string_view> out;
  std::vector<bool> visited(position, false);
  std::vector<std::string_view> pending(rows[position].runs_after.rbegin(), rows[position].runs_after.rend());
  while (!pending.empty()) {
    const std::string_view name = pending.back();
    pending.pop_back();
    auto it = index.find(name);
    if (it == index.end() || visited[it->second]) continue;
    visited[it->second] = true;
    if (built[it->second]) {
      out.push_back(name);
    } else {
      const auto& deps = rows[it->second].runs_after;
      pending.insert(pending.end(), deps.rbegin(), deps.rend());
    }
  }
  return out;
}

Expected<bool> check_required_system_settings(const Config& config) {
  if (auto v = read_required_i32(config, "viewport.width_limit"); !v) return fail(v.error());
  if (auto v = read_required_i32(config, "viewport.height_limit"); !v) return fail(v.error());
  if (auto v = config.get_string("server.auth_url"); !v) return fail(v.error());
  return true;
}

Expected<BuiltDispatcher> create_dispatcher(const Config& config, const SystemRegistry& registry,
                                            std::span<const ScheduleRow> rows, std::size_t worker_threads) {
  if (auto problem = validate_schedule(rows)) return fail("broken system schedule: " + *problem);
  if (auto ok = check_required_system_settings(config); !ok) return fail(ok.error());

  BuiltDispatcher result;
  ecs::DispatcherBuilder builder;
  std::vector<bool> built(rows.size(), false);
  auto timers = std::make_shared<PassedOverTimers>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ScheduleRow& row = rows[i];
    const SystemRegistry::Factory* factory = registry.find(row.dispatcher_name);
    if (!factory) {
      result.left_out.emplace_back(row.dispatcher_name);
      continue;
    }
    std::unique_ptr<ecs::SystemBox> system;
    try {
      system = (*factory)(config);
    } catch (const settings::SettingsError& error) {
      // A system that cannot run with its settings stops the start-up, naming the key.
      return fail(error.what());
    }
    builder.add_boxed(std::move(system), effective_dependencies(rows, built, i));
    timers->names.push_back(row.timer_name);
    timers->slots.push_back(row.timer_name.empty() ? PassedOverTimers::kNoTimer : PassedOverTimers::kNotFound);
    built[i] = true;
    ++result.built;
  }
  result.dispatcher = builder.build(worker_threads);
  // A system passed over had nothing to do: its timer records 0 ns, as a run
  // that returned at once would.
  result.dispatcher.on_skip([timers](std::size_t position, ecs::World& world) {
    std::uint32_t& slot = timers->slots[position];
    if (slot == PassedOverTimers::kNoTimer) return;
    TimingRecords& records = world.fetch_mut<PerfStatistics>().records;
    if (records.id() != timers->records_id) {
      // Other records: every slot is found again.
      timers->records_id = records.id();
      for (std::uint32_t& s : timers->slots)
        if (s != PassedOverTimers::kNoTimer) s = PassedOverTimers::kNotFound;
    }
    if (slot == PassedOverTimers::kNotFound) slot = static_cast<std::uint32_t>(records.slot(timers->names[position]));
    records.put_slot(slot, 0);
  });
  // The names of the rows left out follow, so that an operator sees which.
  VLOG_INFO(kLogTarget, "[STARTUP] {} of {} scheduled systems are built; {} are not part of this build yet{}{}",
            result.built, rows.size(), result.left_out.size(), result.left_out.empty() ? "" : ": ",
            fmt::join(result.left_out, ", "));
  return result;
}

}  // namespace velmoran::core::gameworld
