#pragma once
// The bot run's report: a JSON summary of what the bots saw, and the same
// summary as a few lines for a person.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bot_runner.h"

namespace velmoran::bot {

// The nearest-rank percentile (0 < p <= 100) of `values`; 0 when empty.
double percentile(std::vector<double> values, double p);

// The `limit` most frequent message types, the most frequent first; equal
// counts in name order.
std::vector<std::pair<std::string, std::uint64_t>> most_frequent(const std::map<std::string, std::uint64_t>& types,
                                                                 std::size_t limit);

// {"bots", "duration_seconds", "connected", "signed_in", "spawned",
//  "disconnected", "errors": {kind: count}, "frames_per_bot_per_second",
//  "bytes_per_bot_per_second", "connect_to_first_entity_ms": {"count", "p50",
//  "p99"}, "message_types": {name: count}, "per_bot": [...]}, indented.
std::string report_json(const RunPlan& plan, const std::vector<BotResult>& results);

// The report's totals as lines of "name: value": bots, connected, signed
// in, spawned, disconnected, errors (with the count of each kind), frames
// and bytes per bot per second, the first entity's p50 and p99, then the
// ten most frequent message types with their counts, one a line.
std::string report_summary(const RunPlan& plan, const std::vector<BotResult>& results);

// What kept bots from playing, one line each: the bots that could not
// connect, those that connected but did not sign in, and those that signed
// in but did not spawn, each with the count of every error kind among them;
// a refused connection (nothing listens) adds the hint to start the server.
// Empty when every bot connected, signed in and spawned.
std::vector<std::string> run_failures(const RunPlan& plan, const std::vector<BotResult>& results);

}  // namespace velmoran::bot
