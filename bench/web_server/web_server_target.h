#pragma once
// The web server as the world set-up would start it, with test values for
// the shared secret and an address ban service that answers at once, for the
// benchmarks and the load script.
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "async_runtime/runtime.h"
#include "crypto/shared_secret.h"
#include "modules/network/ip_filter/ip_filter.h"
#include "web_server/guards/ban_list.h"
#include "web_server/state.h"

namespace velmoran::web_server::bench {

inline constexpr std::string_view kBenchSecret = "0123456789abcdefghijklmn";
inline constexpr std::uint8_t kBenchFrameMask = 0x5a;

inline WebStateHandle bench_state(std::uint16_t port, async::Sender<modules::network::ClientConnection> sender) {
  WebStateHandle record;
  const BanQuery never_banned = [](const std::string&) -> std::optional<std::string> {
    return std::string(R"({"error":false,"code":0,"data":false})");
  };
  record.ban_list = std::make_shared<AddressBanList>("https://bans.invalid", never_banned);
  record.make_ban_list = [never_banned] { return std::make_shared<AddressBanList>("https://bans.invalid", never_banned); };
  for (auto* chart : {&record.counts_chart, &record.sizes_chart, &record.players_chart, &record.requests_chart,
                      &record.performance_chart, &record.memory_chart, &record.auth_chart}) {
    *chart = charter::charter_new(std::chrono::seconds(30), 240);
  }
  record.server_info = std::make_shared<modules::network::ServerInfo>();
  record.server_info->ping_port = port;
  record.connection_sender = std::move(sender);
  IpFilterConfig filter;
  filter.recent_connections_per_addr_limit = 1'000'000;
  filter.active_connections_per_addr_limit = 1'000;
  record.ip_filter = modules::network::create_ip_filter(filter);
  record.crypto = *crypto::make_crypto_settings(kBenchSecret, kBenchFrameMask);
  return record;
}

inline std::string bench_ticket(long long salt) {
  const long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string a_b = std::to_string(now + salt) + "-" + std::to_string(salt);
  const std::string input = a_b + "/" + std::string(kBenchSecret);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_Digest(input.data(), input.size(), digest, &digest_size, EVP_md5(), nullptr);
  char hex[5];
  std::snprintf(hex, sizeof hex, "%02x%02x", digest[0], digest[1]);
  return a_b + "-" + std::string(hex, 4);
}

}  // namespace velmoran::web_server::bench
