#include "server/network_setup.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <string>

#include "async_runtime/runtime.h"
#include "crypto/settings.h"
#include "modules/network/protos/settings.h"
#include "modules/network/relay/peer.h"
#include "modules/network/server_info/relay_probe.h"
#include "modules/network/ip_filter/ip_filter.h"
#include "web_server/guards/ban_list.h"
#include "utils/log.h"
#include "web_server/server_info_http.h"

namespace velmoran::server {

std::shared_ptr<modules::network::ServerInfo> host_server_info(const NetworkConfig& network) {
  auto info = std::make_shared<modules::network::ServerInfo>();
  info->secure_host = network.ssl_host;
  info->ip = network.ip;
  info->kind = std::string(modules::network::kServerKindPrivate);
  info->instance_label = network.label;
  info->connections_limit = std::min(network.connections_limit, modules::network::kMaxWebSocketConnections);
  info->ssl_port = network.ssl_port;
  info->ssl_ping_port = network.ssl_ping_port;
  info->port = network.port;
  info->ping_port = network.ping_port;
  return info;
}

Expected<NetworkSetup> start_host_network(const Config& config, const NetworkConfig& network,
                                          const core::gameworld::StatusCharts& charts,
                                          modules::metricset::MetricSetHandle metric_set) {
  // The ban queries go to the game's backend, which also serves the public content API.
  auto backend = read_backend_connection(config);
  if (!backend) return fail(backend.error());
  auto crypto = crypto::read_crypto_settings(config);
  if (!crypto) return fail(crypto.error());

  auto connections = async::unbounded_channel<modules::network::ClientConnection>();
  auto auth_posts = async::unbounded_channel<modules::authentication::AuthPost>();
  auto web_commands = async::unbounded_channel<core::web_command::WebCommand>();
  auto server_info = host_server_info(network);

  web_server::WebStateHandle record;
  const std::string ban_service = backend->backend_url;
  record.ban_list = std::make_shared<web_server::AddressBanList>(ban_service);
  record.make_ban_list = [ban_service] { return std::make_shared<web_server::AddressBanList>(ban_service); };
  record.metric_set = std::move(metric_set);
  record.counts_chart = charts.counts;
  record.sizes_chart = charts.sizes;
  record.players_chart = charts.players;
  record.requests_chart = charts.requests;
  record.performance_chart = charts.performance;
  record.memory_chart = charts.memory;
  record.auth_chart = charts.auth;
  record.server_info = server_info;
  record.connection_sender = std::move(connections.sender);
  record.auth_posts = std::move(auth_posts.sender);
  record.web_commands = std::move(web_commands.sender);
  record.ip_filter = modules::network::create_ip_filter(network.ip_filter);
  record.web_rate_limit_seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(network.web_rate_limit_seconds, 0));
  record.web_rate_limit_burst = static_cast<std::uint32_t>(std::max<std::int32_t>(network.web_rate_limit_burst, 0));
  record.status_page_rate_per_second =
      static_cast<std::uint32_t>(std::max<std::int32_t>(network.status_page_rate_per_second, 0));
  record.status_page_rate_burst = static_cast<std::uint32_t>(std::max<std::int32_t>(network.status_page_rate_burst, 0));
  record.ban_check = network.ban_check;
  record.trusted_proxies = web_server::trusted_proxies_of(network.ip_filter);
  record.crypto = *crypto;
  record.auth_secret = read_secret_auth_key(config).secret;

  NetworkSetup setup;
  setup.new_connections = std::move(connections.receiver);
  setup.server_info = std::move(server_info);
  setup.auth_posts = std::move(auth_posts.receiver);
  setup.web_commands = std::move(web_commands.receiver);
  setup.web_state = web_server::start_server_info_http(std::move(record));
  return setup;
}

}  // namespace velmoran::server

namespace velmoran::server {
namespace {

constexpr std::string_view kServerInfoTarget = "velmoran::modules::network::server_info";

}  // namespace

std::shared_ptr<modules::network::ServerInfo> relay_server_info(const NetworkConfig& network,
                                                                const modules::network::AnnouncementRelayServer& relay) {
  auto info = std::make_shared<modules::network::ServerInfo>();
  info->secure_host = relay.domain;
  info->ip = relay.ip;
  info->kind = std::string(modules::network::kServerKindPrivate);
  info->instance_label = network.label;
  info->peer_key = 0;
  info->relay_port = relay.port;
  info->connections_limit = std::min(network.connections_limit, modules::network::kMaxWebSocketConnections);
  info->ssl_port = relay.external_https_port;
  info->ssl_ping_port = relay.external_https_port;
  info->port = relay.external_http_port;
  info->ping_port = relay.external_http_port;
  return info;
}

Expected<NetworkSetup> start_relay_network(const Config& config, const NetworkConfig& network) {
  namespace net = modules::network;
  const auto mask = protos::read_frame_mask(config);
  if (!mask) return fail(mask.error());
  const auto body = net::fetch_relay_list(network.announcement_url_relay);
  if (!body) return fail(body.error());
  const auto list = net::read_announcement_relay_data(*body);
  if (!list) return fail("Can't read the relay list: " + list.error());
  const auto chosen = net::choose_relay(net::collect_relay_probes(net::start_relay_probes(*list)));
  if (!chosen) {
    VLOG_ERROR(kServerInfoTarget, "No aviable relay servers founded. Try again later.");
    std::exit(1);
  }
  const net::AnnouncementRelayServer& relay = chosen->relay;
  const std::string link_address = relay.ip + ":" + std::to_string(relay.port);
  auto socket_address = net::parse_relay_socket_address(link_address);
  if (!socket_address) return fail("The relay's address is not a socket address: " + link_address);

  auto connections = async::unbounded_channel<net::ClientConnection>();
  auto auth_posts = async::unbounded_channel<modules::authentication::AuthPost>();
  auto server_info = relay_server_info(network, relay);

  net::RelayLinkEnds ends;
  ends.new_connections = std::move(connections.sender);
  std::future<std::uint32_t> peer_key = ends.peer_key.get_future();
  ends.auth_posts = std::move(auth_posts.sender);
  ends.connections_limit = server_info->connections_limit;
  ends.frame_mask = *mask;
  const auto deadline = std::chrono::steady_clock::now() + kPeerKeyWait;
  const auto runtime = RuntimeHandle::current();
  if (!runtime) return fail("The relay link needs the asynchronous runtime");
  net::spawn_relay_task(*runtime, std::move(*socket_address), std::move(ends));

  // A link that fails before the key comes drops the promise: the wait ends at once.
  std::optional<std::uint32_t> key;
  if (peer_key.wait_until(deadline) == std::future_status::ready) {
    try {
      key = peer_key.get();
    } catch (const std::future_error&) {
    }
  }
  if (!key) {
    std::cout << "Relay haven't sent peer_key within 10 seconds after connection." << std::endl;
    std::exit(1);
  }
  server_info->peer_key = *key;
  std::cout << "Relay server connected." << std::endl;

  NetworkSetup setup;
  setup.new_connections = std::move(connections.receiver);
  setup.server_info = std::move(server_info);
  setup.auth_posts = std::move(auth_posts.receiver);
  return setup;
}

}  // namespace velmoran::server
