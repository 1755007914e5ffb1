#pragma once
// The direct-play links logged at start-up: the game's web site with the
// address of this server (behind a relay, prefixed by the relay's peer key).
#include <optional>
#include <string>
#include <string_view>

#include "modules/network/server_info.h"

namespace velmoran::modules::network {

// "http://" + site_prefix + client_site + "/?direct=" + ["<peer key>@"] + ip + ":" + port.
std::string stable_client_link(std::string_view site_prefix, std::string_view client_site, const ServerInfo& info);

// The same over "https://" with the secure host and the ssl port; nothing
// when the secure host is "0.0.0.0" (no secure front configured).
std::optional<std::string> secure_client_link(std::string_view site_prefix, std::string_view client_site,
                                              const ServerInfo& info);

}  // namespace velmoran::modules::network
