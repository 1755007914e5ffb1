#pragma once
// The shared server-information record: the server's public face (the
// addresses, ports and names under which players reach it) and its three
// connection counters. Built once by the world set-up, then shared by the
// world and the web server without a lock: the fixed fields are only read
// after that, and the counters are atomic.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace velmoran::modules::network {

inline constexpr std::uint32_t kMaxWebSocketConnections = 25;

// Raises or lowers an atomic counter by `step`, never past 0 nor past the
// counter's largest value (a stray extra lowering or raising stops at the
// bound instead of wrapping to the other end), and returns the new value.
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

// The kind every server announces itself as (the announcement's "region").
inline constexpr std::string_view kServerKindPrivate = "private";

struct ServerInfo {
  // Host name for secure links (`server.ssl_host`); "0.0.0.0" means none.
  std::string secure_host = "0.0.0.0";
  // Public address players connect to (`server.ip` or the looked-up address).
  std::string ip = "0.0.0.0";
  std::string kind{kServerKindPrivate};
  // The instance label as made unique by the network settings reader.
  std::string instance_label;
  // Announced as the "backend"; nothing fills it so far.
  std::optional<std::string> extra;
  // The relay's key for this server; present only behind a relay.
  std::optional<std::uint32_t> peer_key;
  // The relay's port for the relay link; 0 in host mode.
  std::uint32_t relay_port = 0;

  // Connected clients: raised when the connection systems take a new
  // connection, lowered at the client's final quit.
  std::atomic<std::uint32_t> client_count{0};
  // Clients that have spawned a player; spawning compares it with the limit.
  std::atomic<std::uint32_t> player_count{0};
  // WebSocket connections holding a connection slot (the endpoint's admission count).
  std::atomic<std::uint32_t> open_connection_count{0};
  // Most connections that may hold a slot at once; fixed at start-up, never above 25.
  std::uint32_t connections_limit = kMaxWebSocketConnections;

  std::uint16_t ssl_port = 443;
  std::uint16_t ssl_ping_port = 8092;
  std::uint16_t port = 8080;
  // TCP port of the HTTP server (`server.ping_port`).
  std::uint16_t ping_port = 8081;

  std::uint32_t raise_client_count() { return raise_counter(client_count); }
  std::uint32_t lower_client_count() { return lower_counter(client_count); }
  std::uint32_t raise_player_count() { return raise_counter(player_count); }
  std::uint32_t lower_player_count() { return lower_counter(player_count); }
  std::uint32_t raise_open_connection_count() { return raise_counter(open_connection_count); }
  std::uint32_t lower_open_connection_count() { return lower_counter(open_connection_count); }
};

// World resource: the server information shared with the web server.
struct SharedServerInfo {
  std::shared_ptr<ServerInfo> info;
};

}  // namespace velmoran::modules::network
