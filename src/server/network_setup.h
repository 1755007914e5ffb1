#pragma once
// The network step of the world set-up in host mode: the channels between
// the web server and the game, the shared server information, the address
// filter and the web server itself.
#include <memory>

#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/gameworld/charts.h"
#include "modules/network/client_connection.h"
#include "modules/network/server_info.h"
#include "utils/expected.h"
#include "web_server/state.h"

namespace velmoran::server {

// What the network step leaves to the world: the receiving ends of the
// new-connection channel (the connection systems drain it) and of the
// authentication posts, the shared server information and the web server's
// state. The running server holds
// that state (and with it the new-connection sender) for as long as it runs.
struct NetworkSetup {
  async::Receiver<modules::network::ClientConnection> new_connections;
  std::shared_ptr<modules::network::ServerInfo> server_info;
  // The receiving end of the authentication service's posts; the web state
  // holds the sender.
  async::Receiver<modules::authentication::AuthPost> auth_posts;
  web_server::WebState web_state;
};

// The server information of host mode, from the network settings: no peer
// key, no relay port, every counter 0.
std::shared_ptr<modules::network::ServerInfo> host_server_info(const NetworkConfig& network);

// Builds the web server's state from the settings and starts the HTTP
// server on `server.ping_port`; must run on a runtime thread (the world
// set-up runs inside the runtime). Fails when the shared secret is not set
// up; a port that can't be bound is only logged by the server task.
Expected<NetworkSetup> start_host_network(const Config& config, const NetworkConfig& network,
                                          const core::gameworld::StatusCharts& charts);

}  // namespace velmoran::server
