#pragma once
// Readers of the server-information settings keys.
#include <string>
#include <string_view>

#include "core/argconfig/config.h"

namespace velmoran::modules::network {

// Host name of the game's public web site that the direct-play links point at
// (`server.client_site`); this default serves development set-ups.
inline constexpr std::string_view kDefaultClientSite = "velmoran.io";

// `server.client_site`, or the default when the key is missing or not a text.
std::string read_client_site(const Config& config);

}  // namespace velmoran::modules::network
