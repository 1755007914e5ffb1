/*
 * Splits an address text into host and port, has Boost.Asio check that the host is an IP literal
 * without any name lookup, and returns the host as it was written.
 */
#include "modules/network/relay/socket_address.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <system_error>

namespace velmoran::modules::network {

namespace asio = boost::asio;

std::optional<RelaySocketAddress> parse_relay_socket_address(std::string_view text) {
  std::string_view host;
  std::string_view port_text;
  if (text.starts_with('[')) {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    // For "[v6]:80" the "]:" is found at 3, so the host is the two characters from 1 and the port
    // text starts at 5.
    host = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
    boost::system::error_code ec;
    (void)asio::ip::make_address_v6(std::string(host), ec);
    if (ec) return std::nullopt;
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    boost::system::error_code ec;
    (void)asio::ip::make_address_v4(std::string(host), ec);
    if (ec) return std::nullopt;
  }
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // "80x" stops short of the end and 65536 is out of range, so both are refused.
  if (port_text.empty() || error != std::errc{} || end != port_text.data() + port_text.size()) return std::nullopt;
  return RelaySocketAddress{std::string(host), port};
}

}  // namespace velmoran::modules::network
