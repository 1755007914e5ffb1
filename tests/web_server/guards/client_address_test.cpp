#include "web_server/guards/client_address.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmoran::web_server {
namespace client_address_cases {

using Headers = std::vector<std::pair<std::string, std::string>>;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// First value of a header, names compared regardless of case, as the HTTP layer does.
HeaderLookup lookup_in(const Headers& headers) {
  return [&headers](std::string_view name) -> std::optional<std::string_view> {
    for (const auto& [key, value] : headers) {
      if (same_name(key, name)) return std::string_view(value);
    }
    return std::nullopt;
  };
}

IpAddress address(std::string_view text) {
  auto parsed = parse_ip_address(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(IpAddress{});
}

TrustedProxies proxies() {
  return TrustedProxies{{*parse_ip_network("10.0.0.0/8"), *parse_ip_network("fd00::/8")}};
}

const std::string kXff{kForwardedForHeader};
const std::string kRealIp{kRealIpHeader};
const std::string kCf{kCloudflareConnectingIpHeader};

struct Case {
  const char* name;
  Headers headers;
  const char* through_proxy;  // the resolution when the peer is a trusted proxy; nullptr: the peer
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"no forwarded header", {}, nullptr},
      // The proxy appends the address it saw: what comes before it was
      // written by the client (or by proxies further out) and is never taken.
      {"the last list element wins", {{kXff, "198.51.100.66, 203.0.113.7"}}, "203.0.113.7"},
      {"a forged first element is passed over", {{kXff, "198.51.100.66,198.51.100.67 , 203.0.113.7"}},
       "203.0.113.7"},
      {"an unparsable last element takes no earlier one", {{kXff, "203.0.113.7, unknown"}}, nullptr},
      {"list elements are trimmed", {{kXff, "  203.0.113.7 "}}, "203.0.113.7"},
      {"tabs are trimmed too", {{kXff, "1.2.3.4,\t198.51.100.9\t"}}, "198.51.100.9"},
      {"an empty last element takes no earlier one", {{kXff, "203.0.113.4, "}}, nullptr},
      {"port in a list element", {{kXff, "203.0.113.7:80"}}, nullptr},
      {"leading zero does not parse", {{kXff, "10.0.0.01"}}, nullptr},
      {"mapped IPv6 parses as IPv6", {{kXff, "::ffff:10.0.0.1"}}, "::ffff:10.0.0.1"},
      {"forwarded-for without address falls to real-ip", {{kXff, "unknown"}, {kRealIp, "198.51.100.2"}},
       "198.51.100.2"},
      {"real-ip is not trimmed", {{kRealIp, " 198.51.100.2"}}, nullptr},
      {"real-ip trailing blank", {{kRealIp, "198.51.100.2 "}}, nullptr},
      {"untrimmed real-ip falls to CF-Connecting-IP", {{kRealIp, " 198.51.100.2"}, {kCf, "198.51.100.3"}},
       "198.51.100.3"},
      {"real-ip with port", {{kRealIp, "198.51.100.2:8080"}}, nullptr},
      {"real-ip in brackets", {{kRealIp, "[2001:db8::1]"}}, nullptr},
      {"real-ip IPv6", {{kRealIp, "2001:db8::1"}}, "2001:db8::1"},
      {"real-ip is one address, not a list", {{kRealIp, "198.51.100.2, 198.51.100.4"}}, nullptr},
      {"CF-Connecting-IP is read as a list", {{kCf, "198.51.100.66, 203.0.113.3"}}, "203.0.113.3"},
      {"forwarded-for comes first", {{kCf, "203.0.113.3"}, {kRealIp, "203.0.113.2"}, {kXff, "203.0.113.1"}},
       "203.0.113.1"},
      {"real-ip comes before CF-Connecting-IP", {{kCf, "203.0.113.3"}, {kRealIp, "203.0.113.2"}}, "203.0.113.2"},
      {"a byte outside visible ASCII skips the header",
       {{kXff, "198.51.100.20, 203.0.113.7\x80"}, {kRealIp, "198.51.100.2"}}, "198.51.100.2"},
      {"a control byte skips the header", {{kXff, "198.51.100.20\x01"}}, nullptr},
      {"header names match regardless of case", {{"V3LM0RN-X-FORWARDED-FOR", "203.0.113.9"}}, "203.0.113.9"},
  };
  return table;
}

TEST(ClientAddress, ForwardedHeadersCountOnlyThroughATrustedProxy) {
  const IpAddress trusted_peer = address("10.0.0.5");
  const IpAddress direct_peer = address("192.0.2.10");
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto header = lookup_in(c.headers);
    const auto through_proxy = client_address_from_headers(header, trusted_peer, proxies());
    ASSERT_TRUE(through_proxy);
    EXPECT_EQ(*through_proxy, c.through_proxy ? address(c.through_proxy) : trusted_peer);
    // A client connecting directly cannot name another address.
    EXPECT_EQ(client_address_from_headers(header, direct_peer, proxies()), direct_peer);
  }
}

TEST(ClientAddress, MappedAddressInAHeaderStaysIpv6) {
  const Headers headers = {{kXff, "::ffff:10.0.0.1"}};
  const auto resolved = client_address_from_headers(lookup_in(headers), address("10.0.0.5"), proxies());
  ASSERT_TRUE(resolved);
  EXPECT_FALSE(resolved->is_v4());
  EXPECT_NE(*resolved, address("10.0.0.1"));
}

TEST(ClientAddress, PeerDecidesTrust) {
  const Headers headers = {{kXff, "203.0.113.7"}};
  const auto header = lookup_in(headers);
  const auto forwarded = address("203.0.113.7");

  EXPECT_EQ(client_address_from_headers(header, std::nullopt, proxies()), std::nullopt);
  EXPECT_EQ(client_address_from_headers(header, address("fd12::1"), proxies()), forwarded);
  EXPECT_EQ(client_address_from_headers(header, address("fe80::1"), proxies()), address("fe80::1"));
  EXPECT_EQ(client_address_from_headers(header, address("10.0.0.5"), TrustedProxies{}), address("10.0.0.5"));
  // Families are not mixed: a mapped IPv6 peer is not inside an IPv4 network.
  EXPECT_EQ(client_address_from_headers(header, address("::ffff:10.0.0.5"), proxies()), address("::ffff:10.0.0.5"));
  // Without a header source the peer is all there is.
  EXPECT_EQ(client_address_from_headers(HeaderLookup{}, address("10.0.0.5"), proxies()), address("10.0.0.5"));
}

// A proxy that sets one header (a CDN's CF-Connecting-IP, say) passes on the
// others as its client wrote them: named in the settings, that header alone
// is read, as a list whose last element is the proxy's.
TEST(ClientAddress, ANamedHeaderIsTheOnlyOneRead) {
  struct NamedCase {
    const char* name;
    std::string header;
    Headers headers;
    const char* through_proxy;  // nullptr: the peer
  };
  const std::vector<NamedCase> cases = {
      {"the named header wins over a forged forwarded-for", kCf, {{kXff, "198.51.100.66"}, {kCf, "203.0.113.3"}},
       "203.0.113.3"},
      {"without the named header the others are not read", kCf, {{kXff, "198.51.100.66"}, {kRealIp, "198.51.100.2"}},
       nullptr},
      {"the named header's last element", kXff, {{kXff, "198.51.100.66, 203.0.113.7"}}, "203.0.113.7"},
      {"any name, matched regardless of case", "X-Client-Address", {{"x-client-address", "203.0.113.5"}},
       "203.0.113.5"},
      {"a named header without an address gives the peer", kRealIp, {{kRealIp, "unknown"}, {kCf, "203.0.113.3"}},
       nullptr},
  };
  const IpAddress trusted_peer = address("10.0.0.5");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrustedProxies named = proxies();
    named.header = c.header;
    const auto header = lookup_in(c.headers);
    EXPECT_EQ(client_address_from_headers(header, trusted_peer, named),
              c.through_proxy ? address(c.through_proxy) : trusted_peer);
    EXPECT_EQ(client_address_from_headers(header, address("192.0.2.10"), named), address("192.0.2.10"));
  }
}

}  // namespace client_address_cases
}  // namespace velmoran::web_server
