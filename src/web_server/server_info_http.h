#pragma once
// The one call the world set-up makes to start the web interface.
#include "core/argconfig/server_settings.h"
#include "web_server/state.h"

namespace velmoran::web_server {

// Wraps the record in the shared handle, builds the router from it (its
// rate-limit pair and ban-check switch), adds the default layers and starts
// the HTTP server as a detached task on `server_info->ping_port` under the
// name "HTTP". A failed bind is only logged by the server task. Must run on a
// thread with a runtime context (a runtime worker or block_on).
WebState start_server_info_http(WebStateHandle record);

// The proxies whose forwarded headers are believed: the address filter's
// allow and ensure networks.
TrustedProxies trusted_proxies_of(const IpFilterConfig& filter);

}  // namespace velmoran::web_server
