/*
 * Both public functions build their link through one helper, so the plain and the secure form
 * differ only in scheme, host and port.
 */
#include "modules/network/server_info/links.h"

#include <fmt/format.h>

namespace velmoran::modules::network {
namespace {

std::string direct_link(std::string_view scheme, std::string_view site_prefix, std::string_view client_site,
                        const std::optional<std::uint32_t>& peer_key, std::string_view host, std::uint16_t port) {
  // The pieces are joined as given, without URL escaping.
  std::string link = fmt::format("{}://{}{}/?direct=", scheme, site_prefix, client_site);
  // Key 7, host h and port 8080 end the link in "direct=7@h:8080"; without a key it ends in
  // "direct=h:8080".
  if (peer_key) link += fmt::format("{}@", *peer_key);
  link += fmt::format("{}:{}", host, port);
  return link;
}

}  // namespace

std::string stable_client_link(std::string_view site_prefix, std::string_view client_site, const ServerInfo& info) {
  return direct_link("http", site_prefix, client_site, info.peer_key, info.ip, info.port);
}

std::optional<std::string> secure_client_link(std::string_view site_prefix, std::string_view client_site,
                                              const ServerInfo& info) {
  if (info.secure_host == "0.0.0.0") return std::nullopt;
  return direct_link("https", site_prefix, client_site, info.peer_key, info.secure_host, info.ssl_port);
}

}  // namespace velmoran::modules::network
