#pragma once
// The server's HTTP interface: the route table, the layer stack every request
// passes and the handlers built here.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "sharedio/router.h"
#include "web_server/guards/rendered_page.h"
#include "web_server/state.h"

namespace velmoran::web_server {

inline constexpr std::string_view kRouterLogTarget = "velmoran::web_server::router";

// How long a request waits for the address ban service before its answer
// counts as unknown (not banned), so a hung service never stalls admissions.
inline constexpr std::chrono::milliseconds kBanLookupWait{2000};

// The twelve routes with their handlers (the status pages behind their own
// per-address limit when the state sets one), then, innermost first: the
// rate-limit group (request statistics, per-address rate limit, ban filter
// when `ban_check`; only when both rate-limit values are non-zero), the
// request-size guard, the cross-origin rules, the router's request tracing
// and, on the routes only, the gate of addresses banned for wrong tickets
// and the state extension.
sharedio::Router build_router(WebState state, std::pair<std::uint64_t, std::uint32_t> rate_limit, bool ban_check);

// The layers, each usable on its own.
sharedio::Service cross_origin_rules(sharedio::Service inner);
sharedio::Service request_trace_middleware(sharedio::Service inner);
sharedio::Service body_size_guard(sharedio::Service inner);
sharedio::Layer state_extension(WebState state);

// "/": 200 "PING" as plain text.
void ping_handler(sharedio::HttpRequest request, sharedio::Respond respond);

// "/perf" and "/net": the status page templates read from the working
// directory with the charts' JSON texts filled in (status_pages.cpp), each
// page rendered at most once a second into its `cache` and that text shared
// by every request of the second.
inline constexpr std::string_view kPerfPageTemplate = "html/perf_status.html.template";
inline constexpr std::string_view kNetPageTemplate = "html/status.html.template";
sharedio::Service perf_page(std::shared_ptr<RenderedPage> cache);
sharedio::Service net_status_page(std::shared_ptr<RenderedPage> cache);

// The state attached by the state extension (nullptr off the routes).
const WebState* request_state(const sharedio::HttpRequest& request);

}  // namespace velmoran::web_server
