#pragma once
// A web server started on a loopback port with the real router, over a state
// record the test shapes: charts, capacity, address filter, ban answers.
#include <utility>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <set>
#include <string>

#include "core/argconfig/server_settings.h"
#include "crypto/shared_secret.h"
#include "modules/network/ip_filter/ip_filter.h"
#include "sharedio/app.h"
#include "sharedio/test_http.h"
#include "support/test_ticket.h"
#include "web_server/guards/ban_list.h"
#include "web_server/router.h"
#include "web_server/server_info_http.h"

namespace velmoran::web_server::testing {

inline constexpr std::string_view kTestSecret = "0123456789abcdefghijklmn";
inline constexpr std::uint8_t kTestFrameMask = 0x5a;

inline crypto::CryptoSettings test_crypto() {
  auto settings = crypto::make_crypto_settings(kTestSecret, kTestFrameMask);
  return *settings;
}

// A fresh valid ticket: "A-B-H" stamped now, H from MD5 over "A-B/" + secret.
inline std::string make_ticket() {
  static std::atomic<long long> counter{1000};
  return velmoran::testing::issue_test_ticket(kTestSecret, counter.fetch_add(1));
}

// Ban answers by address text; counts the queries.
struct FakeBanService {
  std::mutex mutex;
  std::set<std::string> banned;
  std::atomic<int> queries{0};
  std::atomic<int> answered{0};
  // How long the service takes to answer (a hung service: longer than a request waits).
  std::chrono::milliseconds delay{0};

  BanQuery query() {
    return [this](const std::string& url) -> std::optional<std::string> {
      ++queries;
      std::this_thread::sleep_for(delay);
      struct Answered {
        std::atomic<int>& n;
        ~Answered() { ++n; }
      } count_answer{answered};
      const auto at = url.find("address=");
      const std::string address = url.substr(at + 8);
      std::lock_guard lock(mutex);
      return banned.contains(address) ? std::string(R"({"error":false,"code":0,"data":true})")
                                      : std::string(R"({"error":false,"code":0,"data":false})");
    };
  }
};

struct ServerOptions {
  std::uint64_t rate_seconds = 0;
  std::uint32_t rate_burst = 0;
  std::uint32_t status_rate_per_second = 0;
  std::uint32_t status_rate_burst = 0;
  bool ban_check = true;
  std::uint32_t connections_limit = 25;
  IpFilterConfig filter;
  modules::network::IpFilterClock filter_clock;  // empty: the steady clock
  std::chrono::milliseconds websocket_idle_time = std::chrono::minutes(5);
  // `server.auth_secret`, which the posts must carry.
  std::string auth_secret = "k";
};

class WebServerFixture {
 public:
  explicit WebServerFixture(ServerOptions options = {}) {
    auto channel = async::unbounded_channel<modules::network::ClientConnection>();
    connections = std::move(channel.receiver);
    WebStateHandle record;
    record.ban_list = std::make_shared<AddressBanList>("https://bans.invalid", admission_bans.query());
    record.metric_set = modules::metricset::new_metric_set();
    const auto chart = [] { return charter::charter_new(std::chrono::seconds(30), 240); };
    record.counts_chart = chart();
    record.sizes_chart = chart();
    record.players_chart = chart();
    record.requests_chart = chart();
    record.performance_chart = chart();
    record.memory_chart = chart();
    record.auth_chart = chart();
    record.server_info = std::make_shared<modules::network::ServerInfo>();
    record.server_info->connections_limit = options.connections_limit;
    record.connection_sender = std::move(channel.sender);
    auto posts = async::unbounded_channel<modules::authentication::AuthPost>();
    auth_posts = std::move(posts.receiver);
    record.auth_posts = std::move(posts.sender);
    auto commands = async::unbounded_channel<core::web_command::WebCommand>();
    web_commands = std::move(commands.receiver);
    record.web_commands = std::move(commands.sender);
    record.trusted_proxies = trusted_proxies_of(options.filter);
    record.ip_filter = modules::network::create_ip_filter(options.filter, options.filter_clock);
    record.web_rate_limit_seconds = options.rate_seconds;
    record.web_rate_limit_burst = options.rate_burst;
    record.status_page_rate_per_second = options.status_rate_per_second;
    record.status_page_rate_burst = options.status_rate_burst;
    record.ban_check = options.ban_check;
    record.websocket_idle_time = options.websocket_idle_time;
    record.crypto = test_crypto();
    record.auth_secret = options.auth_secret;
    record.make_ban_list = [this] {
      return std::make_shared<AddressBanList>("https://bans.invalid", middleware_bans.query());
    };
    state = std::make_shared<const WebStateHandle>(std::move(record));
    auto router = build_router(state, {options.rate_seconds, options.rate_burst}, options.ban_check);
    auto task = sharedio::start_web_server(velmoran::testing::RuntimeEnvironment::handle(), "HTTP", 0,
                                           sharedio::apply_web_defaults(std::move(router)));
    port = task.wait_bound().value_or(0);
  }

  std::uint32_t open_connection_count() const { return state->server_info->open_connection_count.load(); }

  FakeBanService admission_bans;
  FakeBanService middleware_bans;
  WebState state;
  async::Receiver<modules::network::ClientConnection> connections;
  async::Receiver<modules::authentication::AuthPost> auth_posts;
  async::Receiver<core::web_command::WebCommand> web_commands;
  std::uint16_t port = 0;
};

inline std::string upgrade_request(const std::string& target, const std::string& extra = "") {
  return "GET " + target +
         " HTTP/1.1\r\nHost: localhost\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
         extra + "\r\n";
}

}  // namespace velmoran::web_server::testing
