#pragma once
// The network step of the world set-up. Host mode: the channels between the
// web server and the game, the shared server information, the address filter
// and the web server itself. Relay mode: the choice of a relay service, the
// relay link and its peer key; no web server runs.
#include <chrono>
#include <memory>

#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/gameworld/charts.h"
#include "modules/metricset/components.h"
#include "modules/network/client_connection.h"
#include "modules/network/server_info.h"
#include "modules/network/server_info/relay_list.h"
#include "utils/expected.h"
#include "web_server/state.h"

namespace velmoran::server {

// What the network step leaves to the world: the receiving ends of the
// new-connection channel (the connection systems drain it), of the
// authentication posts and of the administration posts, the shared server information and the web server's
// state. The running server holds
// that state (and with it the new-connection sender) for as long as it runs.
struct NetworkSetup {
  async::Receiver<modules::network::ClientConnection> new_connections;
  std::shared_ptr<modules::network::ServerInfo> server_info;
  // The receiving end of the authentication service's posts; the web state
  // holds the sender.
  async::Receiver<modules::authentication::AuthPost> auth_posts;
  // The receiving end of the administration posts (host mode only: the
  // relay forwards none, so relay mode leaves it empty).
  async::Receiver<core::web_command::WebCommand> web_commands;
  web_server::WebState web_state;
};

// The server information of host mode, from the network settings: no peer
// key, no relay port, every counter 0.
std::shared_ptr<modules::network::ServerInfo> host_server_info(const NetworkConfig& network);

// Builds the web server's state from the settings, with the charts and the
// metric set the world shares, and starts the HTTP server on
// `server.ping_port`; must run on a runtime thread (the world set-up runs
// inside the runtime). Fails when the shared secret is not set
// up; a port that can't be bound is only logged by the server task.
Expected<NetworkSetup> start_host_network(const Config& config, const NetworkConfig& network,
                                          const core::gameworld::StatusCharts& charts,
                                          modules::metricset::MetricSetHandle metric_set);

}  // namespace velmoran::server

namespace velmoran::server {

// How long relay mode waits for the relay's peer key after starting the link.
inline constexpr std::chrono::seconds kPeerKeyWait{10};

// The server information of relay mode: the chosen relay's addresses and
// ports, the peer key 0 until the relay sends it.
std::shared_ptr<modules::network::ServerInfo> relay_server_info(const NetworkConfig& network,
                                                                const modules::network::AnnouncementRelayServer& relay);

// Fetches the relay list, probes the relays, connects the fastest and waits
// for its peer key; must run inside the runtime. A list that can't be fetched
// or read, or a relay address that is not a literal address, fails start-up.
// No relay answering its probe ends the process with exit code 1 after the
// error line "No aviable relay servers founded. Try again later."; no peer
// key within `kPeerKeyWait` (or a link that fails first) ends it with exit
// code 1 after printing "Relay haven't sent peer_key within 10 seconds after
// connection." on standard output.
Expected<NetworkSetup> start_relay_network(const Config& config, const NetworkConfig& network);

}  // namespace velmoran::server
