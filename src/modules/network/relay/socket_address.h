#pragma once
// The relay link's address as the announcement service's relay list gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::modules::network {

// An IPv4 or IPv6 literal and a port.
struct RelaySocketAddress {
  std::string ip;
  std::uint16_t port = 0;
};

// "a.b.c.d:port" or "[v6]:port"; nothing for anything else (host names,
// unbracketed IPv6, a bad port).
std::optional<RelaySocketAddress> parse_relay_socket_address(std::string_view text);

}  // namespace velmoran::modules::network
