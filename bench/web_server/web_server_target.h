/*
 * Fills a web state by hand and issues tickets to go with it. Both use the same secret constant,
 * so the tickets match the state's crypto settings. The caller passes the port it will serve on
 * and keeps the receiving end of the connection channel.
 */
#pragma once
// The web server as the world set-up would start it, with test values for
// the shared secret and an address ban service that answers at once, for the
// benchmarks and the load script.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "async_runtime/runtime.h"
#include "crypto/shared_secret.h"
#include "modules/network/ip_filter/ip_filter.h"
#include "web_server/guards/ban_list.h"
#include "support/test_ticket.h"
#include "web_server/state.h"

namespace velmoran::web_server::bench {

inline constexpr std::string_view kBenchSecret = "0123456789abcdefghijklmn";
inline constexpr std::uint8_t kBenchFrameMask = 0x5a;

inline WebStateHandle bench_state(std::uint16_t port, async::Sender<modules::network::ClientConnection> sender) {
  WebStateHandle record;
  // Ignores the address and returns one fixed JSON body, so no lookup leaves the process.
  const BanQuery never_banned = [](const std::string&) -> std::optional<std::string> {
    return std::string(R"({"error":false,"code":0,"data":false})");
  };
  record.ban_list = std::make_shared<AddressBanList>("https://bans.invalid", never_banned);
  // Captures the query by value, as the factory outlives this function; each call makes a separate
  // list.
  record.make_ban_list = [never_banned] { return std::make_shared<AddressBanList>("https://bans.invalid", never_banned); };
  for (auto* chart : {&record.counts_chart, &record.sizes_chart, &record.players_chart, &record.requests_chart,
                      &record.performance_chart, &record.memory_chart, &record.auth_chart}) {
    *chart = charter::charter_new(std::chrono::seconds(30), 240);
  }
  record.server_info = std::make_shared<modules::network::ServerInfo>();
  record.server_info->ping_port = port;
  record.connection_sender = std::move(sender);
  IpFilterConfig filter;
  // A load generator usually connects from a single address, so the per-address limits are set
  // high.
  filter.recent_connections_per_addr_limit = 1'000'000;
  filter.active_connections_per_addr_limit = 1'000;
  record.ip_filter = modules::network::create_ip_filter(filter);
  // The result is dereferenced without a check: a changed secret or mask must still be one
  // make_crypto_settings accepts.
  record.crypto = *crypto::make_crypto_settings(kBenchSecret, kBenchFrameMask);
  return record;
}

inline std::string bench_ticket(long long salt) { return velmoran::testing::issue_test_ticket(kBenchSecret, salt); }

}  // namespace velmoran::web_server::bench
