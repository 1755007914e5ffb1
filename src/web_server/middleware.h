#pragma once
// The rate-limit group: request statistics, per-address rate limit and the
// ban-list filter.
#include <functional>
#include <memory>

#include "charter/charter.h"
#include "sharedio/http.h"
#include "web_server/guards/client_address.h"

namespace velmoran::web_server {

class WebRateLimiter;
class AddressBanList;

// Counts each request under the first segment of its path in `requests_chart`.
sharedio::Layer collect_request_stats(charter::ChartHandle requests_chart);

// GCRA quota per client address with the x-ratelimit headers.
sharedio::Layer rate_limit_middleware(std::shared_ptr<WebRateLimiter> limiter, TrustedProxies proxies);

// Ban check of the archive and WebSocket paths (its own list, made by
// `make_list` at the first check; the lookup runs off the I/O threads) and
// the user-agent filter.
sharedio::Layer ban_list_middleware(std::function<std::shared_ptr<AddressBanList>()> make_list, TrustedProxies proxies);

// The client address of a request as the guards resolve it.
std::optional<IpAddress> request_client_address(const sharedio::HttpRequest& request, const TrustedProxies& proxies);

}  // namespace velmoran::web_server
