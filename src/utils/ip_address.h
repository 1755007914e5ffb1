#pragma once
// IP addresses and networks as the web front and the address filter see them:
// strict parsing of the textual forms clients and proxies send, the canonical
// text form used in logs, cache keys and ban queries, and CIDR networks.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// An IPv4 (4 bytes) or IPv6 (16 bytes) address without port. An IPv4 address
// and the IPv6 form that maps it (::ffff:a.b.c.d) are different addresses.
struct IpAddress {
  enum class Family : std::uint8_t { V4 = 4, V6 = 6 };

  Family family = Family::V4;
  // Network byte order; an IPv4 address uses the first four bytes, the rest are 0.
  std::array<std::uint8_t, 16> bytes{};

  static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  static IpAddress v6(const std::array<std::uint8_t, 16>& bytes);

  bool is_v4() const { return family == Family::V4; }
  std::size_t size() const { return is_v4() ? 4 : 16; }

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
  friend auto operator<=>(const IpAddress&, const IpAddress&) = default;
};

// The whole text as one address, or nothing:
// - IPv4 dotted decimal: exactly four fields of one to three digits, each 0 to
//   255, no leading zero ("10.0.0.01" fails);
// - IPv6 in the forms of RFC 4291: eight groups of one to four hex digits,
//   optionally one "::", optionally ending in a dotted IPv4 part (read by the
//   IPv4 rule above).
// A port, brackets, a zone suffix, white space or any other character fails.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// Canonical text: IPv4 dotted decimal; IPv6 by RFC 5952 (lower-case hex, no
// leading zeros, the longest run of two or more zero groups as "::", the
// first such run on a tie; an IPv4-mapped address as ::ffff:a.b.c.d).
std::string to_string(const IpAddress& address);

// A CIDR network ("10.0.0.0/8", "2001:db8::/32"). Host bits below the prefix
// are ignored when testing membership.
struct IpNetwork {
  IpAddress base;
  std::uint8_t prefix_length = 0;

  // True for an address of the network's own family whose leading
  // prefix_length bits equal the network's.
  bool contains(const IpAddress& address) const;

  friend bool operator==(const IpNetwork&, const IpNetwork&) = default;
};

// "<address>/<prefix length>", the length in decimal without sign or leading
// zeros, at most 32 for IPv4 and 128 for IPv6.
std::optional<IpNetwork> parse_ip_network(std::string_view text);

std::string to_string(const IpNetwork& network);

}  // namespace velmoran

template <>
struct std::hash<velmoran::IpAddress> {
  std::size_t operator()(const velmoran::IpAddress& address) const noexcept;
};
