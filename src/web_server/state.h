#pragma once
// The shared, immutable state of the web interface, built once at start-up
// and attached to every routed request.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "async_runtime/channel.h"
#include "charter/charter.h"
#include "core/gameworld/web_command.h"
#include "crypto/shared_secret.h"
#include "modules/authentication/components.h"
#include "modules/metricset/components.h"
#include "modules/network/client_connection.h"
#include "modules/network/server_info.h"
#include "web_server/guards/client_address.h"

namespace velmoran::modules::network {
class IpFilter;
}

namespace velmoran::web_server {

class AddressBanList;

struct WebStateHandle {
  // The WebSocket admission's ban list (its own cache and HTTP client).
  std::shared_ptr<AddressBanList> ban_list;
  // The posts of the authentication service (/auth, /repeat_auth, /kick)
  // for the authentication system.
  async::Sender<modules::authentication::AuthPost> auth_posts;
  // The administration posts (/request_reboot, /set_status, /cmd) for the
  // web command system; without a receiver (relay mode) they are dropped.
  async::Sender<core::web_command::WebCommand> web_commands;
  // The metric set that `MetricSetSystem` refreshes, read by "/metricset".
  modules::metricset::MetricSetHandle metric_set;
  charter::ChartHandle counts_chart;
  charter::ChartHandle sizes_chart;
  charter::ChartHandle players_chart;
  charter::ChartHandle requests_chart;
  charter::ChartHandle performance_chart;
  charter::ChartHandle memory_chart;
  charter::ChartHandle auth_chart;
  std::shared_ptr<modules::network::ServerInfo> server_info;
  async::Sender<modules::network::ClientConnection> connection_sender;
  std::shared_ptr<modules::network::IpFilter> ip_filter;
  std::uint64_t web_rate_limit_seconds = 0;
  std::uint32_t web_rate_limit_burst = 0;
  // The status pages' own per-address limit: so many requests a second,
  // after a burst of so many (none while either is 0).
  std::uint32_t status_page_rate_per_second = 0;
  std::uint32_t status_page_rate_burst = 0;
  bool ban_check = true;

  // Proxies whose forwarded headers are believed: the address filter's
  // `reverse_proxies.allow` and `reverse_proxies.ensure` networks.
  TrustedProxies trusted_proxies;
  // `server.auth_secret`: the administration posts must carry it, the
  // authentication callbacks a digest of it; empty, every post is dropped.
  std::string auth_secret;
  // The shared secret and frame mask: ticket checks and transport scrambling.
  crypto::CryptoSettings crypto;
  // A game client that sent no message for half this time is pinged; one
  // that answers nothing in the other half either (a dead or half-open
  // connection) is dropped. The WebSocket layer's suggested idle time for
  // servers.
  std::chrono::milliseconds websocket_idle_time = std::chrono::minutes(5);
  // Makes the ban middleware's own list (same service, separate cache), on
  // the first request that needs it.
  std::function<std::shared_ptr<AddressBanList>()> make_ban_list;
};

using WebState = std::shared_ptr<const WebStateHandle>;

}  // namespace velmoran::web_server
