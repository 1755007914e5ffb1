#include "server/network_setup.h"

#include <algorithm>

#include "crypto/settings.h"
#include "modules/network/ip_filter/ip_filter.h"
#include "web_server/guards/ban_list.h"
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
                                          const core::gameworld::StatusCharts& charts) {
  // The ban queries go to the game's backend, which also serves the public content API.
  auto backend = read_backend_connection(config);
  if (!backend) return fail(backend.error());
  auto crypto = crypto::read_crypto_settings(config);
  if (!crypto) return fail(crypto.error());

  auto connections = async::unbounded_channel<modules::network::ClientConnection>();
  auto auth_posts = async::unbounded_channel<modules::authentication::AuthPost>();
  auto server_info = host_server_info(network);

  web_server::WebStateHandle record;
  const std::string ban_service = backend->backend_url;
  record.ban_list = std::make_shared<web_server::AddressBanList>(ban_service);
  record.make_ban_list = [ban_service] { return std::make_shared<web_server::AddressBanList>(ban_service); };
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
  record.ip_filter = modules::network::create_ip_filter(network.ip_filter);
  record.web_rate_limit_seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(network.web_rate_limit_seconds, 0));
  record.web_rate_limit_burst = static_cast<std::uint32_t>(std::max<std::int32_t>(network.web_rate_limit_burst, 0));
  record.ban_check = network.ban_check;
  record.trusted_proxies = web_server::trusted_proxies_of(network.ip_filter);
  record.crypto = *crypto;

  NetworkSetup setup;
  setup.new_connections = std::move(connections.receiver);
  setup.server_info = std::move(server_info);
  setup.auth_posts = std::move(auth_posts.receiver);
  setup.web_state = web_server::start_server_info_http(std::move(record));
  return setup;
}

}  // namespace velmoran::server
