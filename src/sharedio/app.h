#pragma once
// The shared web-application runner: decorates a finished router with the
// default layers and serves it over HTTP/1.1 (persistent connections,
// upgrades) and HTTP/2 by prior knowledge on one plain-TCP port of every IPv4
// interface, on the asynchronous runtime's workers.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async_runtime/runtime.h"
#include "sharedio/connection_permit.h"
#include "sharedio/router.h"
#include "utils/ip_address.h"

namespace velmoran::sharedio {

inline constexpr std::string_view kAppLogTarget = "velmoran_sharedio::app";
inline constexpr std::string_view kTraceLogTarget = "velmoran_sharedio::trace";

// Limits of the server's own request reading.
inline constexpr std::size_t kMaxRequestHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxRequestBodyBytes = 10240;
inline constexpr int kHeaderReadSeconds = 10;       // from the first byte of a request to its last header byte
inline constexpr int kBodyReadSeconds = 30;         // reading a body; also the longest wait for a write
inline constexpr int kKeepAliveIdleSeconds = 75;    // waiting for the next request on a persistent connection
inline constexpr std::size_t kMaxOpenConnections = 1024;
// One client address may hold this many of them: without a share of its own,
// one client could take every place and keep the game's clients out.
inline constexpr std::size_t kMaxOpenConnectionsPerAddress = 64;
// While more than half the places are taken, a connection waiting for its
// next request this long is closed (instead of after the whole idle time).
inline constexpr int kCrowdedIdleSeconds = 10;

// HTTP/2: what one connection may ask of the server at once. The stream and
// header list limits are announced in the server's SETTINGS.
inline constexpr std::uint32_t kHttp2MaxConcurrentStreams = 100;
inline constexpr std::size_t kHttp2MaxHeaderListBytes = 64 * 1024;  // decoded names and values of one request
// A client that resets more than this many streams within the window gets
// GOAWAY (ENHANCE_YOUR_CALM) and loses the connection: opening a stream and
// resetting it at once costs the client two frames and the server a request.
inline constexpr std::size_t kHttp2MaxResetsInWindow = 100;
inline constexpr int kHttp2ResetWindowSeconds = 10;

// Bytes held for clients: request bytes read and not yet handled (decoded
// HTTP/2 headers and bodies) and answer bytes not yet sent, by one
// connection, by the connections of one client address and by all
// connections. A request that would pass one is refused.
inline constexpr std::size_t kMaxHeldBytesPerConnection = 1024 * 1024;
inline constexpr std::size_t kMaxHeldBytesPerAddress = 1024 * 1024;
inline constexpr std::size_t kMaxHeldBytesInAll = 16 * 1024 * 1024;

// An answer must move at least this many bytes (or its rest) within each
// window, however the client paces its reading or its flow-control window.
inline constexpr std::size_t kAnswerProgressBytes = 1024;
inline constexpr int kAnswerProgressSeconds = 10;

// The limits a server runs with; tests shorten the times.
struct WebServerLimits {
  // Connections open at once, HTTP/1.1, HTTP/2 and upgraded WebSockets
  // together. One more takes the place of the HTTP connection idle the
  // longest, or is closed as soon as it is accepted when none is idle.
  std::size_t max_connections = kMaxOpenConnections;
  // Of them, from one peer address (one more is closed at accept), except
  // for the peers this says are not counted (trusted reverse proxies, whose
  // clients all come from their address).
  std::size_t max_connections_per_address = kMaxOpenConnectionsPerAddress;
  std::function<bool(const IpAddress&)> uncounted_peer;
  std::size_t max_held_bytes_per_connection = kMaxHeldBytesPerConnection;
  std::size_t max_held_bytes_per_address = kMaxHeldBytesPerAddress;
  std::size_t max_held_bytes = kMaxHeldBytesInAll;
  // From a connection's first read to the end of the HTTP/2 preface, from a
  // request's first byte to its last header byte (HTTP/1.1), from an HTTP/2
  // stream's first frame to its END_STREAM: one deadline each, never re-armed.
  std::chrono::milliseconds header_read{std::chrono::seconds(kHeaderReadSeconds)};
  // An HTTP/1.1 connection waiting for its next request, an HTTP/2
  // connection without an open stream (since its last stream ended).
  std::chrono::milliseconds idle{std::chrono::seconds(kKeepAliveIdleSeconds)};
  // The same while more than half of `max_connections` are open.
  std::chrono::milliseconds crowded_idle{std::chrono::seconds(kCrowdedIdleSeconds)};
  // An answer that moves less than `answer_progress_bytes` (or its rest)
  // within this window is given up: the HTTP/2 stream is reset (CANCEL),
  // the HTTP/1.1 connection closed.
  std::chrono::milliseconds answer_progress_window{std::chrono::seconds(kAnswerProgressSeconds)};
  std::size_t answer_progress_bytes = kAnswerProgressBytes;

  HeldBudgets held_budgets() const {
    return {max_held_bytes_per_connection, max_held_bytes_per_address, max_held_bytes};
  }
};

// Wraps every route and the fallback in, outermost first: the default request
// tracing (DEBUG events, 5xx answers reported at ERROR) and a layer that sets
// "access-control-allow-origin: *" on every response, replacing any value.
Router apply_web_defaults(Router router);

struct WebServerStatus;  // app.cpp

// The detached server task. The server never shuts down; the handle only
// lets a caller that wants to know (tests) see the bind and the end.
class WebServerTask {
 public:
  WebServerTask() = default;
  explicit WebServerTask(std::shared_ptr<WebServerStatus> status) : status_(std::move(status)) {}

  // Waits until the task has bound its socket or failed: the bound port, or
  // nothing when binding failed.
  std::optional<std::uint16_t> wait_bound() const;
  bool finished() const;

 private:
  std::shared_ptr<WebServerStatus> status_;
};

// Logs "[WebServer] Starting <name> server, port <port>" and spawns the server
// task on the runtime of the calling thread (RuntimeHandle::current(), which
// must exist) and returns at once; binding happens inside the task, whose
// failure is only logged: "[WebServer] <name> server error: <text>", after
// "[WebServer] port <port> is in use: <port_in_use_hint>" when another
// socket holds the port.
WebServerTask start_web_server(std::string name, std::uint16_t port, Router router);
WebServerTask start_web_server(const RuntimeHandle& runtime, std::string name, std::uint16_t port, Router router,
                               WebServerLimits limits = {}, std::string port_in_use_hint = {});

}  // namespace velmoran::sharedio
