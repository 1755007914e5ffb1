// The per-address rate limit around every route and the fallback.
#include <fmt/format.h>

#include "web_server/guards/rate_limiter.h"
#include "web_server/middleware.h"

namespace velmoran::web_server {

std::optional<IpAddress> request_client_address(const sharedio::HttpRequest& request, const TrustedProxies& proxies) {
  const HeaderLookup lookup = [&request](std::string_view name) { return request.headers.get(name); };
  std::optional<IpAddress> peer;
  if (request.peer) peer = request.peer->ip;
  return client_address_from_headers(lookup, peer, proxies);
}

sharedio::Layer rate_limit_middleware(std::shared_ptr<WebRateLimiter> limiter, TrustedProxies proxies) {
  return [limiter, proxies](sharedio::Service inner) -> sharedio::Service {
    return [limiter, proxies, inner = std::move(inner)](sharedio::HttpRequest request, sharedio::Respond respond) {
      const auto address = request_client_address(request, proxies);
      if (!address) {
        sharedio::HttpResponse refusal = sharedio::HttpResponse::empty(500);
        refusal.body = "Unable To Extract Key!";
        respond(std::move(refusal));
        return;
      }
      const RateDecision decision = limiter->check(*address);
      if (!decision.allowed) {
        sharedio::HttpResponse refusal = sharedio::HttpResponse::empty(429);
        refusal.headers.set("x-ratelimit-after", fmt::format("{}", decision.after_seconds));
        refusal.headers.set("x-ratelimit-limit", fmt::format("{}", decision.limit));
        refusal.headers.set("x-ratelimit-remaining", "0");
        refusal.body = too_many_requests_body(decision.after_seconds);
        respond(std::move(refusal));
        return;
      }
      inner(std::move(request), [decision, respond = std::move(respond)](sharedio::HttpResponse response) {
        response.headers.set("x-ratelimit-limit", fmt::format("{}", decision.limit));
        response.headers.set("x-ratelimit-remaining", fmt::format("{}", decision.remaining));
        respond(std::move(response));
      });
    };
  };
}

}  // namespace velmoran::web_server
