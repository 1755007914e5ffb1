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

// The last element of a comma-separated list, when it is an address: the
// element the nearest proxy appended. An earlier one is never taken, even
// when the last does not parse: what comes before was written upstream.
std::optional<IpAddress> last_address_in_list(std::string_view list) {
  const auto comma = list.rfind(',');
  return parse_ip_address(trim_blanks(comma == std::string_view::npos ? list : list.substr(comma + 1)));
}

std::optional<IpAddress> forwarded_address(const HeaderLookup& header, const TrustedProxies& proxies) {
  if (!proxies.header.empty()) {
    const auto value = readable_value(header, proxies.header);
    return value ? last_address_in_list(*value) : std::nullopt;
  }
  if (auto value = readable_value(header, kForwardedForHeader)) {
    if (auto address = last_address_in_list(*value)) return address;
  }
  if (auto value = readable_value(header, kRealIpHeader)) {
    if (auto address = parse_ip_address(*value)) return address;
  }
  if (auto value = readable_value(header, kCloudflareConnectingIpHeader)) {
    if (auto address = last_address_in_list(*value)) return address;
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
  if (auto forwarded = forwarded_address(header, proxies)) return forwarded;
  return peer;
}

}  // namespace velmoran::web_server
