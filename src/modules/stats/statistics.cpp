#include <nlohmann/json.hpp>

#include "modules/stats/components.h"

namespace velmoran::modules::stats {
namespace {

nlohmann::ordered_json counts_json(const StatisticCounts& counts) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, count] : counts) object[std::to_string(key)] = count;
  return object;
}

}  // namespace

void record_statistic(StatisticsData& data, std::uint64_t id, std::uint64_t event) {
  const auto kind = static_cast<StatisticKind>(event & 0xFFFF);
  const auto sub_key = static_cast<std::uint32_t>((event >> 16) & 0xFFFF);
  const auto amount = static_cast<std::uint32_t>(event >> 32);
  UserStatisticsData& record = find_statistics(data, id);
  switch (kind) {
    case StatisticKind::Kill: ++record.kill[sub_key]; break;
    case StatisticKind::Build: ++record.build[sub_key]; break;
    case StatisticKind::Gather: record.gather[sub_key] += amount; break;
    case StatisticKind::Death: ++record.death[sub_key]; break;
    case StatisticKind::Suicide: ++record.suicide; break;
    case StatisticKind::Craft: record.craft[sub_key] += amount; break;
    case StatisticKind::Shop: ++record.shop[sub_key]; break;
    case StatisticKind::DaysSurvived: record.days_survived += amount; break;
  }
}

UserStatisticsData& find_statistics(StatisticsData& data, std::uint64_t id) { return data.records[id]; }

std::string serialize_user_statistics(const UserStatisticsData& record) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["kill"] = counts_json(record.kill);
  json["build"] = counts_json(record.build);
  json["gather"] = counts_json(record.gather);
  json["death"] = counts_json(record.death);
  json["suicide"] = record.suicide;
  json["craft"] = counts_json(record.craft);
  json["days_survived"] = record.days_survived;
  json["shop"] = counts_json(record.shop);
  return json.dump();
}

}  // namespace velmoran::modules::stats
