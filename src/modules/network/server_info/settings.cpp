#include "modules/network/server_info/settings.h"

namespace velmoran::modules::network {

std::string read_client_site(const Config& config) { return config.string_or("server.client_site", kDefaultClientSite); }

}  // namespace velmoran::modules::network
