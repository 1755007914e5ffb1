#pragma once
// The IP address a web request is attributed to: the key of the rate limit,
// the address the ban check asks about and the address the WebSocket
// admission works with.
//
// Behind a reverse proxy or a content-delivery network the TCP peer is the
// proxy, which names the real client in a forwarded header. Those headers are
// believed only when the peer is one of the configured trusted proxies; a
// client that connects directly could otherwise write any address into them,
// step around its rate limit and have somebody else's address ban-checked.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/ip_address.h"

namespace velmoran::web_server {

// The forwarded headers, in the order in which they are consulted.
inline constexpr std::string_view kForwardedForHeader = "v3lm0rn-x-forwarded-for";
inline constexpr std::string_view kRealIpHeader = "v3lm0rn-x-real-ip";
inline constexpr std::string_view kCloudflareConnectingIpHeader = "CF-Connecting-IP";

// First value of a request header, matched regardless of case; nullopt when absent.
using HeaderLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

// The proxies whose forwarded headers are believed: the address filter's
// `reverse_proxies.allow` and `reverse_proxies.ensure` networks, and the one
// header they set when `reverse_proxies.header` names it.
struct TrustedProxies {
  std::vector<IpNetwork> networks;
  // When not empty, the only forwarded header read (any name, matched
  // regardless of case): a proxy passes on the headers its client wrote, so
  // a header it does not set itself names whatever the client likes.
  std::string header{};

  // True when one of the networks holds the address. Families are not mixed:
  // an IPv4 network does not hold the IPv6 form that maps one of its addresses.
  bool contains(const IpAddress& address) const;
};

// The client address of a request whose TCP peer is `peer`:
// - no peer: nullopt;
// - a peer that is not a trusted proxy: the peer;
// - a trusted proxy naming its header: that header read as a comma-separated
//   list, its last element (the one the proxy appended), trimmed of blanks
//   and tabs, when it parses as an address; else the peer;
// - a trusted proxy naming none: the first of
//   1. "v3lm0rn-x-forwarded-for": a comma-separated list, its last element,
//      trimmed, when it parses (earlier elements were written before the
//      proxy, by the client or by other proxies, and are never taken);
//   2. "v3lm0rn-x-real-ip": the whole value, untrimmed, as one address;
//   3. "CF-Connecting-IP": read like 1;
//   4. the peer.
//   A header value with a byte other than tab or 0x20..0x7E is passed over.
// Addresses parse by parse_ip_address's strict rules (no port, brackets or zone).
std::optional<IpAddress> client_address_from_headers(const HeaderLookup& header, std::optional<IpAddress> peer,
                                                     const TrustedProxies& proxies);

}  // namespace velmoran::web_server
