#include "web_server/guards/client_address.h"

#include <algorithm>

#include "web_server/guards/header_text.h"

namespace velmoran::web_server {
namespace {

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::optional<std::string_view> readable_value(const HeaderLookup& header, std::string_view name) {
  auto value = header(name);
  if (!value || !is_visible_ascii(*value)) return std::nullopt;
  return value;
}

// The first element of a comma-separated list that is an address.
std::optional<IpAddress> first_address_in_list(std::string_view list) {
  while (true) {
    const auto comma = list.find(',');
    if (auto address = parse_ip_address(trim_blanks(list.substr(0, comma)))) return address;
    if (comma == std::string_view::npos) return std::nullopt;
    list.remove_prefix(comma + 1);
  }
}

std::optional<IpAddress> forwarded_address(const HeaderLookup& header) {
  if (auto value = readable_value(header, kForwardedForHeader)) {
    if (auto address = first_address_in_list(*value)) return address;
  }
  if (auto value = readable_value(header, kRealIpHeader)) {
    if (auto address = parse_ip_address(*value)) return address;
  }
  if (auto value = readable_value(header, kCloudflareConnectingIpHeader)) {
    if (auto address = first_address_in_list(*value)) return address;
  }
  return std::nullopt;
}

}  // namespace

bool TrustedProxies::contains(const IpAddress& address) const {
  return std::any_of(networks.begin(), networks.end(),
                     [&](const IpNetwork& network) { return network.contains(address); });
}

std::optional<IpAddress> client_address_from_headers(const HeaderLookup& header, std::optional<IpAddress> peer,
                                                     const TrustedProxies& proxies) {
  if (!peer) return std::nullopt;
  if (!header || !proxies.contains(*peer)) return peer;
  if (auto forwarded = forwarded_address(header)) return forwarded;
  return peer;
}

}  // namespace velmoran::web_server
