#include "web_server/server_info_http.h"

#include "sharedio/app.h"
#include "utils/panic.h"
#include "web_server/router.h"

namespace velmoran::web_server {

WebState start_server_info_http(WebStateHandle record) {
  auto state = std::make_shared<const WebStateHandle>(std::move(record));
  auto router = build_router(state, {state->web_rate_limit_seconds, state->web_rate_limit_burst}, state->ban_check);
  sharedio::WebServerLimits limits;
  // A trusted proxy brings many clients from its one address.
  limits.uncounted_peer = [proxies = state->trusted_proxies](const IpAddress& peer) { return proxies.contains(peer); };
  auto runtime = RuntimeHandle::current();
  if (!runtime) panic("the web server needs the asynchronous runtime on the calling thread");
  sharedio::start_web_server(*runtime, "HTTP", state->server_info->ping_port,
                             sharedio::apply_web_defaults(std::move(router)), std::move(limits),
                             "is another server running? choose another with --ping_port");
  return state;
}

TrustedProxies trusted_proxies_of(const IpFilterConfig& filter) {
  TrustedProxies proxies;
  proxies.networks = filter.reverse_proxies_allow;
  proxies.networks.insert(proxies.networks.end(), filter.reverse_proxies_ensure.begin(),
                          filter.reverse_proxies_ensure.end());
  proxies.header = filter.reverse_proxies_header;
  return proxies;
}

}  // namespace velmoran::web_server
