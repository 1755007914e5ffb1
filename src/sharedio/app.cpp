#include "sharedio/app.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "async_runtime/runtime_asio.h"
#include "sharedio/server_asio.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::sharedio {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct WebServerStatus {
  std::mutex mutex;
  std::condition_variable changed;
  bool bind_done = false;
  std::optional<std::uint16_t> port;
  bool finished = false;

  void set_bound(std::optional<std::uint16_t> bound) {
    {
      std::lock_guard lock(mutex);
      bind_done = true;
      port = bound;
    }
    changed.notify_all();
  }
  void set_finished() {
    {
      std::lock_guard lock(mutex);
      bind_done = true;
      finished = true;
    }
    changed.notify_all();
  }
};

std::optional<std::uint16_t> WebServerTask::wait_bound() const {
  if (!status_) return std::nullopt;
  std::unique_lock lock(status_->mutex);
  status_->changed.wait(lock, [&] { return status_->bind_done; });
  return status_->port;
}

bool WebServerTask::finished() const {
  if (!status_) return true;
  std::lock_guard lock(status_->mutex);
  return status_->finished;
}

namespace {

using Clock = std::chrono::steady_clock;

// The default request tracing: one span per request (its fields lead every
// line), DEBUG events for the request, the response and the end of the body,
// and ERROR for 5xx answers. The span leaves the URI out: paths may carry
// connection tickets, which are never logged.
Service default_request_tracing(Service inner) {
  return [inner = std::move(inner)](HttpRequest request, Respond respond) {
    const auto start = Clock::now();
    std::string span;
    if (log::enabled(kTraceLogTarget, log::Level::debug) || log::enabled(kTraceLogTarget, log::Level::error)) {
      span = fmt::format("request{{method={} version={}}}", request.method,
                         request.version == 20 ? "HTTP/2.0" : request.version == 10 ? "HTTP/1.0" : "HTTP/1.1");
      VLOG_DEBUG(kTraceLogTarget, "{}: started processing request", span);
    }
    inner(std::move(request), [start, span = std::move(span), respond = std::move(respond)](HttpResponse response) {
      // A failed handler has reported itself; no answer was made to trace.
      if (response.abandoned) return respond(std::move(response));
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      VLOG_DEBUG(kTraceLogTarget, "{}: finished processing request latency={} ms status={}", span, ms, response.status);
      // Bodies are produced whole, so the stream ends with the response.
      VLOG_DEBUG(kTraceLogTarget, "{}: end of stream stream_duration={} ms", span, ms);
      if (response.status >= 500 && response.status <= 599) {
        VLOG_ERROR(kTraceLogTarget, "{}: response failed classification=Status code: {} {} latency={} ms", span,
                   response.status, reason_phrase(response.status), ms);
      }
      respond(std::move(response));
    });
  };
}

Service allow_any_origin(Service inner) {
  return [inner = std::move(inner)](HttpRequest request, Respond respond) {
    inner(std::move(request), [respond = std::move(respond)](HttpResponse response) {
      response.headers.set("access-control-allow-origin", "*");
      respond(std::move(response));
    });
  };
}

bool transient_accept_error(const boost::system::error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::interrupted || ec == asio::error::try_again;
}

// The address a connection is counted under for the per-address share; ""
// (not counted) for a peer the limits exempt or whose address is unknown.
std::string counted_address(const tcp::socket& socket, const WebServerLimits& limits) {
  const auto peer = peer_of(socket);
  if (!peer || (limits.uncounted_peer && limits.uncounted_peer(peer->ip))) return {};
  return to_string(peer->ip);
}

// While more than half the places are taken, closes the connections that
// have waited for a request longer than the crowded idle time; looks a few
// times within that time.
asio::awaitable<void> close_crowded_idle(std::shared_ptr<ServerShares> shares, WebServerLimits limits) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto period = std::clamp<std::chrono::milliseconds>(limits.crowded_idle / 10, std::chrono::milliseconds(10),
                                                             std::chrono::milliseconds(1000));
  boost::system::error_code ec;
  for (;;) {
    timer.expires_after(period);
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    bool crowded = false;
    {
      std::lock_guard lock(shares->mutex);
      crowded = shares->open > limits.max_connections / 2;
    }
    if (crowded) shares->close_idle_since(ServerShares::Clock::now() - limits.crowded_idle);
  }
}

}  // namespace

Router apply_web_defaults(Router router) {
  router.layer(allow_any_origin);
  router.layer(default_request_tracing);
  return router;
}

// GCC 12 gives a coroutine's frame the linkage of its function, then warns
// that the frame holds a value of a type local to this file: harmless, as
// no other file sees the frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
asio::awaitable<HttpResponse> call_service(const Service& service, HttpRequest request) {
  const auto executor = co_await asio::this_coro::executor;
  // The initiation is a named object: GCC 12 mishandles lambda temporaries
  // inside a co_await expression.
  auto initiation = [&service, executor](auto handler, HttpRequest req) {
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    service(std::move(req), [shared, executor](HttpResponse response) {
      asio::post(executor, [shared, response = std::move(response)]() mutable { std::move (*shared)(std::move(response)); });
    });
  };
  HttpResponse response =
      co_await asio::async_initiate<decltype(asio::use_awaitable), void(HttpResponse)>(initiation, asio::use_awaitable,
                                                                                         std::move(request));
  co_return response;
}
#pragma GCC diagnostic pop

asio::awaitable<void> run_web_server(std::string name, std::uint16_t port, std::shared_ptr<const Service> service,
                                     RuntimeHandle runtime, std::shared_ptr<WebServerStatus> status,
                                     WebServerLimits limits, std::string port_in_use_hint) {
  auto& io = io_context(runtime);
  tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    // "Address already in use" names no port, and the server it belongs to
    // goes on starting without it: say which port and what to do.
    if (ec == asio::error::address_in_use) {
      VLOG_ERROR(kAppLogTarget, "[WebServer] port {} is in use{}{}", port, port_in_use_hint.empty() ? "" : ": ",
                 port_in_use_hint);
    }
    VLOG_ERROR(kAppLogTarget, "[WebServer] {} server error: {}", name, ec.message());
    status->set_bound(std::nullopt);
    status->set_finished();
    co_return;
  }
  status->set_bound(acceptor.local_endpoint(ec).port());

  asio::steady_timer backoff(io);
  // Places are taken only here and given back from any thread as connections end.
  const auto shares = std::make_shared<ServerShares>();
  asio::co_spawn(io, close_crowded_idle(shares, limits), asio::detached);
  for (;;) {
    // The runtime runs its context on one thread, so a connection's
    // handlers never run at the same time and need no strand of their own.
    tcp::socket socket = kRuntimeWorkers == 1 ? tcp::socket(io.get_executor()) : tcp::socket(asio::make_strand(io));
    co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      if (transient_accept_error(ec)) {
        // Out of descriptors or a connection gone before it was taken: wait a
        // little instead of spinning, then go on accepting.
        backoff.expires_after(std::chrono::milliseconds(100));
        co_await backoff.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      VLOG_ERROR(kAppLogTarget, "[WebServer] {} server error: {}", name, ec.message());
      status->set_finished();
      co_return;
    }
    auto permit = ConnectionPermit::admit(shares, counted_address(socket, limits), limits.max_connections,
                                          limits.max_connections_per_address);
    if (!permit) {
      // Full for that address, or full of connections none of which is
      // idle: the connection costs its accept and nothing more.
      socket.close(ec);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve_connection(std::move(socket), service, runtime, limits, std::move(*permit)),
                   asio::detached);
  }
}

WebServerTask start_web_server(std::string name, std::uint16_t port, Router router) {
  auto runtime = RuntimeHandle::current();
  if (!runtime) panic("start_web_server needs the asynchronous runtime on the calling thread");
  return start_web_server(*runtime, std::move(name), port, std::move(router));
}

WebServerTask start_web_server(const RuntimeHandle& runtime, std::string name, std::uint16_t port, Router router,
                               WebServerLimits limits, std::string port_in_use_hint) {
  VLOG_INFO(kAppLogTarget, "[WebServer] Starting {} server, port {}", name, port);
  auto status = std::make_shared<WebServerStatus>();
  auto service = std::make_shared<const Service>(router.into_service());
  asio::co_spawn(io_context(runtime),
                 run_web_server(std::move(name), port, std::move(service), runtime, status, limits,
                                std::move(port_in_use_hint)),
                 asio::detached);
  return WebServerTask(status);
}

}  // namespace velmoran::sharedio
