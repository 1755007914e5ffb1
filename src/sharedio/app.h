#pragma once
// The shared web-application runner: decorates a finished router with the
// default layers and serves it over HTTP/1.1 (persistent connections,
// upgrades) and HTTP/2 by prior knowledge on one plain-TCP port of every IPv4
// interface, on the asynchronous runtime's workers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "async_runtime/runtime.h"
#include "sharedio/router.h"

namespace velmoran::sharedio {

inline constexpr std::string_view kAppLogTarget = "velmoran_sharedio::app";
inline constexpr std::string_view kTraceLogTarget = "velmoran_sharedio::trace";

// Limits of the server's own request reading.
inline constexpr std::size_t kMaxRequestHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxRequestBodyBytes = 10240;
inline constexpr int kHeaderReadSeconds = 10;       // from the first byte of a request to its last header byte
inline constexpr int kBodyReadSeconds = 30;
inline constexpr int kKeepAliveIdleSeconds = 75;    // waiting for the next request on a persistent connection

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
// failure is only logged: "[WebServer] <name> server error: <text>".
WebServerTask start_web_server(std::string name, std::uint16_t port, Router router);
WebServerTask start_web_server(const RuntimeHandle& runtime, std::string name, std::uint16_t port, Router router);

}  // namespace velmoran::sharedio
