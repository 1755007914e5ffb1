#include "modules/environment/systems/daytime.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "modules/score/ranking.h"
#include "utils/log.h"

namespace velmoran::modules::environment {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::environment";

std::string bad_rewards(const std::string& problem) {
  return "Bad setting " + std::string(kScoreRewardsKey) + ": " + problem;
}

// A clock setting: missing, not a number or not finite counts as 0, warned.
double clock_setting(const Config& config, std::string_view key) {
  const double value = settings::tuning_f64(config, key);
  if (std::isfinite(value) && std::isfinite(static_cast<float>(value))) return value;
  VLOG_WARN(kLogTarget, "Setting {} is not a finite number: it counts as 0", key);
  return 0.0;
}

double clock_tick(const Config& config) {
  const double tick = clock_setting(config, "daytime.tick");
  if (tick >= 0.0) return tick;
  VLOG_WARN(kLogTarget, "Setting daytime.tick is negative ({}): it counts as 0", tick);
  return 0.0;
}

}  // namespace

Expected<std::vector<PlaceReward>> read_score_rewards(const Config& config) {
  std::vector<PlaceReward> rewards;
  const ConfigNode* node = config.node(kScoreRewardsKey);
  if (node == nullptr) return rewards;
  const nlohmann::json& list = node->value;
  if (!list.is_array()) return fail(bad_rewards("expected a list of item tables, one per place"));
  for (std::size_t place = 0; place < list.size(); ++place) {
    const nlohmann::json& table = list[place];
    const std::string where = "place " + std::to_string(place + 1);
    if (!table.is_object()) return fail(bad_rewards(where + " is not an item table"));
    PlaceReward reward;
    for (const auto& [name, value] : table.items()) {
      const auto kind = inventory::parse_item_type(name);
      if (!kind) return fail(bad_rewards(where + " names no item kind \"" + name + "\""));
      if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
          value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        return fail(bad_rewards(where + ": \"" + name + "\" holds no count from 1 to 2147483647"));
      }
      reward.items.push_back({*kind, static_cast<std::int32_t>(value.get<std::int64_t>())});
    }
    rewards.push_back(std::move(reward));
  }
  return rewards;
}

void advance_day_time(DayTime& day, float last_hour, double hours) {
  double hour = static_cast<double>(day.hour) + hours;
  if (std::isnan(hour)) hour = 0.0;
  day.day_changed = false;
  // 24 itself stays for a tick; anything past it wraps, however far past.
  if (hour > 24.0) {
    const double whole_days = std::floor(hour / 24.0);
    hour -= whole_days * 24.0;
    if (!(hour >= 0.0 && hour < 24.0)) hour = 0.0;  // an infinite hour, or rounding at the edge
    const double days = static_cast<double>(day.day) + whole_days;
    day.day = days >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
                  ? std::numeric_limits<std::int32_t>::max()
                  : static_cast<std::int32_t>(days);
    day.day_changed = true;
  }
  // An hour set below 0 (never by this step) comes back into the day
  // without counting days backwards.
  if (hour < 0.0) {
    hour = std::fmod(hour, 24.0) + 24.0;
    if (!(hour >= 0.0 && hour < 24.0)) hour = 0.0;
  }
  day.hour = static_cast<float>(hour);
  day.hour_changed = std::fabs(std::floor(last_hour) - std::floor(day.hour)) > 1.1920929e-7f;
}

DayTimeSystem::DayTimeSystem(const Config& config) : DayTimeSystem(config, &inventory::find_item_record) {}

DayTimeSystem::DayTimeSystem(const Config& config, const ItemRecordLookup& records)
    : tick_(clock_tick(config)),
      night_start_(static_cast<float>(clock_setting(config, "daytime.max_night_hour"))),
      night_end_(static_cast<float>(clock_setting(config, "daytime.min_night_hour"))),
      records_(records) {
  if (auto rewards = read_score_rewards(config)) rewards_ = std::move(*rewards);
}

void DayTimeSystem::setup(ecs::World& world) {
  world.insert_resource(DayTime{.tick = tick_, .night_start = night_start_, .night_end = night_end_});
  last_hour_ = 0.0f;
  if (rewards_.empty()) VLOG_INFO(kLogTarget, "[STARTUP] No daily score rewards are set ({})", kScoreRewardsKey);
}

void DayTimeSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& day = world.fetch_mut<DayTime>();
    advance_day_time(day, last_hour_, day.tick * world.fetch<core::gameworld::Time>().delta);
    last_hour_ = day.hour;
    const float hour = day.hour;
    const bool new_day = day.day_changed;
    if (day.hour_changed) {
      protos::DayTimeMessage notice;
      notice.hour = hour;
      world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToAll{},
                                                             protos::make_message(std::move(notice)));
    }
    answer_requests(world, hour);
    if (new_day) pay_rewards(world);
  });
}

void DayTimeSystem::answer_requests(ecs::World& world, float hour) {
  ecs::join(world.write<network::NetworkComponent>()).each([&](network::NetworkComponent& network) {
    if (network::first_received<protos::PlayerRequestDayTime>(network) == nullptr) return;
    protos::DayTimeMessage answer;
    answer.hour = hour;
    network::queue_message(network, std::move(answer));
  });
}

void DayTimeSystem::pay_rewards(ecs::World& world) {
  if (rewards_.empty()) return;
  std::vector<score::LeaderboardEntry> ranked = score::rank_players(world);
  std::erase_if(ranked, [](const score::LeaderboardEntry& entry) { return entry.score <= 0; });
  auto& adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>();
  auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
  for (std::size_t place = 0; place < ranked.size() && place < rewards_.size(); ++place) {
    const PlaceReward& reward = rewards_[place];
    if (reward.items.empty()) continue;
    protos::LeaderboardRewarded message;
    message.id = ranked[place].id;
    for (const PlaceReward::Item& item : reward.items) {
      auto record = records_(item.kind);
      if (!record) {
        VLOG_WARN(kLogTarget, "The daily reward {} has no item record: left out",
                  inventory::item_type_name(item.kind));
        continue;
      }
      // Crates and keys are read with another kind's record but stay what they are named.
      record->item_type = item.kind;
      adds.write(inventory::InventoryAddEvent{
          inventory::make_item_stack(std::move(*record), static_cast<std::uint64_t>(item.count)), "daytime",
          ranked[place].entity, true});
      message.item_types.push_back(static_cast<std::int32_t>(item.kind));
      message.item_counts.push_back(item.count);
    }
    if (message.item_types.empty()) continue;
    broadcasts.push(network::BroadcastToAll{}, protos::make_message(std::move(message)));
  }
}

}  // namespace velmoran::modules::environment
