#include "web_server/router.h"

#include <chrono>

#include "utils/log.h"
#include "web_server/archives.h"
#include "web_server/guards/rate_limiter.h"
#include "web_server/metricset_handler.h"
#include "web_server/middleware.h"
#include "web_server/posts.h"
#include "web_server/ws_upgrade.h"

namespace velmoran::web_server {

using sharedio::HttpRequest;
using sharedio::HttpResponse;
using sharedio::Layer;
using sharedio::MethodRoute;
using sharedio::Respond;
using sharedio::Router;
using sharedio::Service;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMaxDeclaredBody = 10240;

// The Content-Length rule of the size guard: an optional "+" and decimal
// digits only, within 64 bits.
std::optional<std::uint64_t> declared_length(std::string_view value) {
  if (!sharedio::is_visible_ascii(value)) return std::nullopt;
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// The path as logged: a WebSocket path's ticket is never written out.
std::string loggable_path(std::string_view path) {
  constexpr std::string_view kWebSocketPrefix = "/ws/";
  if (path.starts_with(kWebSocketPrefix)) return std::string(kWebSocketPrefix) + "<ticket>";
  return std::string(path);
}

}  // namespace

const WebState* request_state(const HttpRequest& request) { return request.extensions.get<WebState>(); }

void ping_handler(HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }

Service body_size_guard(Service inner) {
  return [inner = std::move(inner)](HttpRequest request, Respond respond) {
    if (const auto value = request.headers.get("content-length")) {
      const auto length = declared_length(*value);
      if (length && *length > kMaxDeclaredBody) {
        respond(HttpResponse::empty(403));
        return;
      }
    }
    inner(std::move(request), std::move(respond));
  };
}

Service cross_origin_rules(Service inner) {
  static constexpr std::string_view kVary = "origin, access-control-request-method, access-control-request-headers";
  return [inner = std::move(inner)](HttpRequest request, Respond respond) {
    if (request.method == "OPTIONS") {
      HttpResponse preflight = HttpResponse::empty(200);
      preflight.headers.set("access-control-allow-origin", "*");
      preflight.headers.set("access-control-allow-methods", "GET,POST");
      preflight.headers.set("access-control-allow-headers", "*");
      preflight.headers.set("vary", std::string(kVary));
      respond(std::move(preflight));
      return;
    }
    inner(std::move(request), [respond = std::move(respond)](HttpResponse response) {
      response.headers.set("access-control-allow-origin", "*");
      response.headers.append("vary", std::string(kVary));
      respond(std::move(response));
    });
  };
}

Service request_trace_middleware(Service inner) {
  return [inner = std::move(inner)](HttpRequest request, Respond respond) {
    const auto start = Clock::now();
    std::string span;
    if (log::enabled(kRouterLogTarget, log::Level::info)) {
      const auto* matched = request.extensions.get<sharedio::MatchedPath>();
      span = matched ? fmt::format("http_request{{method={} matched_path=\"{}\"}}", request.method, matched->pattern)
                     : fmt::format("http_request{{method={}}}", request.method);
      VLOG_INFO(kRouterLogTarget, "{}: request: {} {}", span, request.method, loggable_path(request.path()));
    } else if (log::enabled(kRouterLogTarget, log::Level::error)) {
      span = fmt::format("http_request{{method={}}}", request.method);
    }
    inner(std::move(request), [start, span = std::move(span), respond = std::move(respond)](HttpResponse response) {
      // A failed handler has reported itself; no answer was made to trace.
      if (response.abandoned) return respond(std::move(response));
      const auto elapsed = Clock::now() - start;
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
      VLOG_INFO(kRouterLogTarget, "{}: finished processing request latency={} μs status={}", span, us, response.status);
      if (response.status >= 500 && response.status <= 599) {
        VLOG_ERROR(kRouterLogTarget, "{}: response failed classification=Status code: {} {} latency={} ms", span,
                   response.status, sharedio::reason_phrase(response.status), ms);
      }
      VLOG_DEBUG(kRouterLogTarget, "{}: end of stream stream_duration={} ms", span, ms);
      respond(std::move(response));
    });
  };
}

Layer state_extension(WebState state) {
  return [state](Service inner) -> Service {
    return [state, inner = std::move(inner)](HttpRequest request, Respond respond) {
      request.extensions.insert(state);
      inner(std::move(request), std::move(respond));
    };
  };
}

Router build_router(WebState state, std::pair<std::uint64_t, std::uint32_t> rate_limit, bool ban_check) {
  Service net_page = net_status_page(std::make_shared<RenderedPage>());
  Service perf = perf_page(std::make_shared<RenderedPage>());
  if (state->status_page_rate_per_second != 0 && state->status_page_rate_burst != 0) {
    // One limiter for both pages: their rendering is shared, but an address
    // asking for them without end would still take the worker's time.
    const auto limit = rate_limit_middleware(
        std::make_shared<WebRateLimiter>(std::chrono::nanoseconds(std::chrono::seconds(1)) /
                                             state->status_page_rate_per_second,
                                         state->status_page_rate_burst),
        state->trusted_proxies);
    net_page = limit(std::move(net_page));
    perf = limit(std::move(perf));
  }
  Router router;
  router.route("/net", MethodRoute::get(std::move(net_page)))
      .route("/perf", MethodRoute::get(std::move(perf)))
      .route("/request_reboot", MethodRoute::post(request_reboot_handler))
      .route("/set_status", MethodRoute::post(set_status_handler))
      .route("/cmd", MethodRoute::post(cmd_handler))
      .route("/metricset", MethodRoute::get(metricset_handler))
      .route("/auth", MethodRoute::post(auth_post_handler))
      .route("/repeat_auth", MethodRoute::post(repeat_auth_handler))
      .route("/kick", MethodRoute::post(kick_handler))
      .route(std::string(kWebSocketRoute), MethodRoute::get(ws_upgrade_handler))
      .route("/archives/*path", MethodRoute::post(serve_archive))
      .route("/", MethodRoute::get(ping_handler));

  const auto [seconds, burst] = rate_limit;
  if (seconds != 0 && burst != 0) {
    auto limiter = std::make_shared<WebRateLimiter>(seconds, burst);
    // Added innermost first: the ban filter sits right in front of the
    // handlers, the statistics outermost so refused requests are counted.
    if (ban_check) router.layer(ban_list_middleware(state->make_ban_list, state->trusted_proxies));
    router.layer(rate_limit_middleware(limiter, state->trusted_proxies));
    router.layer(collect_request_stats(state->requests_chart));
  }
  router.layer(body_size_guard);
  router.layer(cross_origin_rules);
  router.layer(request_trace_middleware);
  router.route_layer(ticket_ban_gate);
  router.route_layer(state_extension(std::move(state)));
  return router;
}

}  // namespace velmoran::web_server
