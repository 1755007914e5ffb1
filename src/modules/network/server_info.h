#pragma once
// The shared server-information record: held by the web server's state and
// (later) by the world. Only the fields the web front needs exist so far;
// the announced addresses, ports, region and label and the client and player
// counters come with the connection systems.
#include <atomic>
#include <cstdint>

namespace velmoran::modules::network {

inline constexpr std::uint32_t kMaxWebSocketConnections = 25;

struct ServerInfo {
  // TCP port of the HTTP server (`server.ping_port`).
  std::uint16_t ping_port = 8081;
  // WebSocket connections holding a connection slot; changed only by atomic +1 / -1.
  std::atomic<std::int32_t> connection_count{0};
  // Most connections that may hold a slot at once; fixed at start-up, never above 25.
  std::uint32_t connections_limit = kMaxWebSocketConnections;
};

}  // namespace velmoran::modules::network

#include <memory>

namespace velmoran::modules::network {

// World resource: the server information shared with the web server.
struct SharedServerInfo {
  std::shared_ptr<ServerInfo> info;
};

}  // namespace velmoran::modules::network
