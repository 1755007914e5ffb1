#pragma once
// The shared server-information record: held by the web server's state and
// (later) by the world. Only the fields the web front needs exist so far;
// the announced addresses, ports, region and label and the client and player
// counters come with the connection systems.
#include <atomic>
#include <cstdint>
#include <limits>

namespace velmoran::modules::network {

inline constexpr std::uint32_t kMaxWebSocketConnections = 25;

// Raises or lowers an atomic counter by `step`, never past 0 nor past the
// counter's largest value, and returns the new value.
inline std::uint32_t raise_counter(std::atomic<std::uint32_t>& counter, std::uint32_t step = 1) {
  std::uint32_t seen = counter.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = seen > std::numeric_limits<std::uint32_t>::max() - step ? std::numeric_limits<std::uint32_t>::max()
                                                                    : seen + step;
  } while (!counter.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_relaxed));
  return next;
}

inline std::uint32_t lower_counter(std::atomic<std::uint32_t>& counter, std::uint32_t step = 1) {
  std::uint32_t seen = counter.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = seen < step ? 0 : seen - step;
  } while (!counter.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_relaxed));
  return next;
}

struct ServerInfo {
  // TCP port of the HTTP server (`server.ping_port`).
  std::uint16_t ping_port = 8081;
  // WebSocket connections holding a connection slot; changed only by atomic +1 / -1.
  std::atomic<std::int32_t> connection_count{0};
  // Most connections that may hold a slot at once; fixed at start-up, never above 25.
  std::uint32_t connections_limit = kMaxWebSocketConnections;
  // Connected clients: raised when the connection system takes a new
  // connection in, lowered at the client's final quit.
  std::atomic<std::uint32_t> client_count{0};
  // Clients that spawned a player.
  std::atomic<std::uint32_t> player_count{0};

  std::uint32_t raise_client_count() { return raise_counter(client_count); }
  std::uint32_t lower_client_count() { return lower_counter(client_count); }
  std::uint32_t raise_player_count() { return raise_counter(player_count); }
  std::uint32_t lower_player_count() { return lower_counter(player_count); }
};

}  // namespace velmoran::modules::network

#include <memory>

namespace velmoran::modules::network {

// World resource: the server information shared with the web server.
struct SharedServerInfo {
  std::shared_ptr<ServerInfo> info;
};

}  // namespace velmoran::modules::network
