#include "bot_report.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velmoran::bot {

namespace {

// What the report and its summary add up over every bot.
struct Totals {
  int connected = 0, signed_in = 0, spawned = 0, disconnected = 0;
  std::map<std::string, int> errors;
  std::map<std::string, std::uint64_t> types;
  std::vector<double> first_entity;
  double frames_per_bot_per_second = 0.0, bytes_per_bot_per_second = 0.0;
};

// A bot's frames and bytes per second of its connection; 0 when it never connected.
std::pair<double, double> rates_of(const BotResult& r) {
  if (!r.connected || r.connected_seconds <= 0.0) return {0.0, 0.0};
  return {static_cast<double>(r.counters.frames) / r.connected_seconds,
          static_cast<double>(r.counters.bytes) / r.connected_seconds};
}

Totals add_up(const std::vector<BotResult>& results) {
  Totals t;
  int rated = 0;
  for (const BotResult& r : results) {
    t.connected += r.connected;
    t.signed_in += r.signed_in;
    t.spawned += r.spawned;
    t.disconnected += r.disconnected;
    if (r.error) ++t.errors[*r.error];
    for (const auto& [name, count] : r.counters.message_types) t.types[name] += count;
    if (r.first_entity_ms) t.first_entity.push_back(*r.first_entity_ms);
    if (r.connected && r.connected_seconds > 0.0) {
      const auto [frames, bytes] = rates_of(r);
      t.frames_per_bot_per_second += frames;
      t.bytes_per_bot_per_second += bytes;
      ++rated;
    }
  }
  if (rated > 0) {
    t.frames_per_bot_per_second /= rated;
    t.bytes_per_bot_per_second /= rated;
  }
  return t;
}

}  // namespace

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::vector<std::pair<std::string, std::uint64_t>> most_frequent(const std::map<std::string, std::uint64_t>& types,
                                                                 std::size_t limit) {
  std::vector<std::pair<std::string, std::uint64_t>> out(types.begin(), types.end());
  // A stable sort keeps the map's name order among equal counts.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::string report_json(const RunPlan& plan, const std::vector<BotResult>& results) {
  const Totals t = add_up(results);
  nlohmann::ordered_json report;
  nlohmann::ordered_json per_bot = nlohmann::ordered_json::array();
  for (const BotResult& r : results) {
    const auto [frames_per_second, bytes_per_second] = rates_of(r);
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
  report["connected"] = t.connected;
  report["signed_in"] = t.signed_in;
  report["spawned"] = t.spawned;
  report["disconnected"] = t.disconnected;
  report["errors"] = nlohmann::ordered_json::object();
  for (const auto& [kind, count] : t.errors) report["errors"][kind] = count;
  report["frames_per_bot_per_second"] = t.frames_per_bot_per_second;
  report["bytes_per_bot_per_second"] = t.bytes_per_bot_per_second;
  report["connect_to_first_entity_ms"] = {{"count", t.first_entity.size()},
                                          {"p50", percentile(t.first_entity, 50.0)},
                                          {"p99", percentile(t.first_entity, 99.0)}};
  report["message_types"] = nlohmann::ordered_json::object();
  for (const auto& [name, count] : t.types) report["message_types"][name] = count;
  report["per_bot"] = std::move(per_bot);
  return report.dump(2) + "\n";
}

std::vector<std::string> run_failures(const RunPlan& plan, const std::vector<BotResult>& results) {
  struct Stage {
    const char* what;
    std::function<bool(const BotResult&)> stopped_here;
  };
  const Stage stages[] = {
      {"could not connect to {}:{}", [](const BotResult& r) { return !r.connected; }},
      {"connected but did not sign in", [](const BotResult& r) { return r.connected && !r.signed_in; }},
      {"signed in but did not spawn", [](const BotResult& r) { return r.signed_in && !r.spawned; }},
  };
  std::vector<std::string> lines;
  for (const Stage& stage : stages) {
    int bots = 0;
    bool nothing_listens = false;
    std::map<std::string, int> kinds;
    for (const BotResult& r : results) {
      if (!stage.stopped_here(r)) continue;
      ++bots;
      nothing_listens = nothing_listens || r.nothing_listens;
      if (r.error) ++kinds[*r.error];
    }
    if (bots == 0) continue;
    std::string line = fmt::format("{} of {} bots ", bots, results.size()) +
                       fmt::format(fmt::runtime(stage.what), plan.host, plan.port);
    std::string listed;
    for (const auto& [kind, count] : kinds) listed += fmt::format("{}{} {}", listed.empty() ? "" : ", ", kind, count);
    if (!listed.empty()) line += " (" + listed + ")";
    if (nothing_listens) line += ": nothing listens there. Is the server running? (`make run`)";
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string report_summary(const RunPlan& plan, const std::vector<BotResult>& results) {
  const Totals t = add_up(results);
  int errors = 0;
  std::string kinds;
  for (const auto& [kind, count] : t.errors) {
    errors += count;
    kinds += fmt::format("{}{} {}", kinds.empty() ? " (" : ", ", kind, count);
  }
  if (!kinds.empty()) kinds += ")";
  std::string text;
  text += fmt::format("bots: {} for {} s against {}:{}\n", plan.bots, plan.duration.count(), plan.host, plan.port);
  text += fmt::format("connected: {}\n", t.connected);
  text += fmt::format("signed in: {}\n", t.signed_in);
  text += fmt::format("spawned: {}\n", t.spawned);
  text += fmt::format("disconnected: {}\n", t.disconnected);
  text += fmt::format("errors: {}{}\n", errors, kinds);
  text += fmt::format("frames per bot per second: {:.1f}\n", t.frames_per_bot_per_second);
  text += fmt::format("bytes per bot per second: {:.0f}\n", t.bytes_per_bot_per_second);
  text += fmt::format("connect to first entity: p50 {:.1f} ms, p99 {:.1f} ms\n", percentile(t.first_entity, 50.0),
                      percentile(t.first_entity, 99.0));
  text += "most frequent message types:\n";
  for (const auto& [name, count] : most_frequent(t.types, 10)) text += fmt::format("  {} {}\n", name, count);
  return text;
}

}  // namespace velmoran::bot
