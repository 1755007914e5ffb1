#pragma once
// The one call the world set-up makes to start the web interface.
#include "web_server/state.h"

namespace velmoran::web_server {

// Wraps the record in the shared handle, builds the router from it (its
// rate-limit pair and ban-check switch), adds the default layers and starts
// the HTTP server as a detached task on `server_info->ping_port` under the
// name "HTTP". A failed bind is only logged by the server task. Must run on a
// thread with a runtime context (a runtime worker or block_on).
WebState start_server_info_http(WebStateHandle record);

}  // namespace velmoran::web_server
