#include "bot_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmoran::bot {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string report_json(const RunPlan& plan, const std::vector<BotResult>& results) {
  nlohmann::ordered_json report;
  int connected = 0, signed_in = 0, spawned = 0, disconnected = 0;
  std::map<std::string, int> errors;
  std::map<std::string, std::uint64_t> types;
  std::vector<double> first_entity;
  double frame_rates = 0.0, byte_rates = 0.0;
  int rated = 0;
  nlohmann::ordered_json per_bot = nlohmann::ordered_json::array();
  for (const BotResult& r : results) {
    connected += r.connected;
    signed_in += r.signed_in;
    spawned += r.spawned;
    disconnected += r.disconnected;
    if (r.error) ++errors[*r.error];
    for (const auto& [name, count] : r.counters.message_types) types[name] += count;
    if (r.first_entity_ms) first_entity.push_back(*r.first_entity_ms);
    double frames_per_second = 0.0, bytes_per_second = 0.0;
    if (r.connected && r.connected_seconds > 0.0) {
      frames_per_second = static_cast<double>(r.counters.frames) / r.connected_seconds;
      bytes_per_second = static_cast<double>(r.counters.bytes) / r.connected_seconds;
      frame_rates += frames_per_second;
      byte_rates += bytes_per_second;
      ++rated;
    }
    nlohmann::ordered_json bot;
    bot["index"] = r.index;
    bot["source_address"] = r.source_address;
    bot["connected"] = r.connected;
    bot["signed_in"] = r.signed_in;
    bot["spawned"] = r.spawned;
    bot["disconnected"] = r.disconnected;
    bot["error"] = r.error ? nlohmann::ordered_json(*r.error) : nlohmann::ordered_json(nullptr);
    bot["detail"] = r.detail ? nlohmann::ordered_json(*r.detail) : nlohmann::ordered_json(nullptr);
    bot["frames"] = r.counters.frames;
    bot["bytes"] = r.counters.bytes;
    bot["frames_per_second"] = frames_per_second;
    bot["bytes_per_second"] = bytes_per_second;
    bot["first_entity_ms"] = r.first_entity_ms ? nlohmann::ordered_json(*r.first_entity_ms) : nlohmann::ordered_json(nullptr);
    per_bot.push_back(std::move(bot));
  }
  report["bots"] = plan.bots;
  report["duration_seconds"] = plan.duration.count();
  report["connected"] = connected;
  report["signed_in"] = signed_in;
  report["spawned"] = spawned;
  report["disconnected"] = disconnected;
  report["errors"] = nlohmann::ordered_json::object();
  for (const auto& [kind, count] : errors) report["errors"][kind] = count;
  report["frames_per_bot_per_second"] = rated > 0 ? frame_rates / rated : 0.0;
  report["bytes_per_bot_per_second"] = rated > 0 ? byte_rates / rated : 0.0;
  report["connect_to_first_entity_ms"] = {{"count", first_entity.size()},
                                          {"p50", percentile(first_entity, 50.0)},
                                          {"p99", percentile(first_entity, 99.0)}};
  report["message_types"] = nlohmann::ordered_json::object();
  for (const auto& [name, count] : types) report["message_types"][name] = count;
  report["per_bot"] = std::move(per_bot);
  return report.dump(2) + "\n";
}

}  // namespace velmoran::bot
