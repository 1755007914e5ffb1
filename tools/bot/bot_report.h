#pragma once
// The bot run's report: a JSON summary of what the bots saw.
#include <chrono>
#include <string>
#include <vector>

#include "bot_runner.h"

namespace velmoran::bot {

// The nearest-rank percentile (0 < p <= 100) of `values`; 0 when empty.
double percentile(std::vector<double> values, double p);

// {"bots", "duration_seconds", "connected", "signed_in", "spawned",
//  "disconnected", "errors": {kind: count}, "frames_per_bot_per_second",
//  "bytes_per_bot_per_second", "connect_to_first_entity_ms": {"count", "p50",
//  "p99"}, "message_types": {name: count}, "per_bot": [...]}, indented.
std::string report_json(const RunPlan& plan, const std::vector<BotResult>& results);

}  // namespace velmoran::bot
