#pragma once
// Measuring relays: each probe sends two GET requests to a relay's public
// plain port, the first only to warm the path, and times the second one up
// to its response headers.
#include <chrono>
#include <optional>
#include <vector>

#include "modules/network/server_info/relay_list.h"

namespace velmoran::modules::network {

// Time limits of each probe request. Start-up waits for every probe, so a
// relay that accepts the connection and never answers must not hold the
// choice up: a request that passes a limit fails like any other.
struct RelayProbeLimits {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(3)};
  std::chrono::milliseconds request_timeout{std::chrono::seconds(5)};
};

// Probes one relay ("http://" + ip + ":" + external_http_port). The response
// time in whole milliseconds of the second request, or nothing when it
// failed or its status was not 200. Blocks until done.
std::optional<RelayProbeResult> server_info_probe_task(const AnnouncementRelayServer& relay,
                                                       const RelayProbeLimits& limits = {});

// Runs every probe of the set together on the calling thread (interleaved,
// not one after another) and returns the present results in the order the
// probes finished; blocks until the last one is done.
std::vector<RelayProbeResult> collect_relay_probes(const RelayProbeSet& set, const RelayProbeLimits& limits = {});

}  // namespace velmoran::modules::network
