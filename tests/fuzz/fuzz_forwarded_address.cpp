// libFuzzer target of the forwarded-address headers and the address and
// network parsers under them. The text up to the first "@@ NAME" line is read
// as an address and as a network; sections "@@ xff", "@@ real" and "@@ cf"
// hold the values of the three forwarded headers, "@@ peer" the TCP peer
// (default 10.0.0.1), "@@ proxies" the trusted networks, one a line
// (default 10.0.0.0/8 and fd00::/8), and "@@ header" the one header the
// proxies set (one of the three names; none by default).
//
// Checked on every input:
// - parse_ip_address accepts exactly what a reader written here accepts
//   (dotted quads without leading zeros; IPv6 groups of one to four hex
//   digits, at most one "::", an optional dotted tail) with the same value;
//   an accepted address prints to a text that parses back to it and prints
//   the same again; an IPv4 text is accepted only as the printer writes it;
// - parse_ip_network accepts "<address>/<length>" only with the length in the
//   printer's own decimal and within the family's bits, and a network prints
//   to a text that parses back to it; contains() agrees with a bit compare;
// - the client address is the peer unless the peer is a trusted proxy, then
//   the address of the named header alone when one is named, else the first
//   address of the headers in their order; a list (two of them, and any
//   named header) gives its last element, trimmed, or nothing; a value with
//   a byte outside tab and 0x20..0x7E is passed over; else the peer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "utils/ip_address.h"
#include "web_server/guards/client_address.h"

namespace {

using velmoran::IpAddress;
using velmoran::IpNetwork;
using velmoran::fuzz::broken;
namespace web = velmoran::web_server;

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool all_of(std::string_view text, bool (*test)(char)) {
  for (char c : text)
    if (!test(c)) return false;
  return true;
}
bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::array<std::uint8_t, 4>> read_v4(std::string_view text) {
  const auto fields = split(text, '.');
  if (fields.size() != 4) return std::nullopt;
  std::array<std::uint8_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string_view f = fields[i];
    if (f.empty() || f.size() > 3 || !all_of(f, digit) || (f.size() > 1 && f[0] == '0')) return std::nullopt;
    const int value = std::stoi(std::string(f));
    if (value > 255) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return out;
}

// The 16-bit groups of one side of "::"; the dotted tail only where allowed.
bool read_groups(std::string_view text, bool tail_allowed, std::vector<std::uint16_t>& groups) {
  if (text.empty()) return true;
  const auto pieces = split(text, ':');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (tail_allowed && i + 1 == pieces.size() && piece.find('.') != std::string_view::npos) {
      const auto v4 = read_v4(piece);
      if (!v4) return false;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return true;
    }
    if (piece.empty() || piece.size() > 4 || !all_of(piece, hex)) return false;
    groups.push_back(static_cast<std::uint16_t>(std::stoul(std::string(piece), nullptr, 16)));
  }
  return true;
}

std::optional<IpAddress> read_address(std::string_view text) {
  if (text.find(':') == std::string_view::npos) {
    const auto v4 = read_v4(text);
    if (!v4) return std::nullopt;
    return IpAddress::v4((*v4)[0], (*v4)[1], (*v4)[2], (*v4)[3]);
  }
  const std::size_t gap = text.find("::");
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
  std::vector<std::uint16_t> head, tail;
  if (gap == std::string_view::npos) {
    if (!read_groups(text, true, head) || head.size() != 8) return std::nullopt;
  } else {
    if (!read_groups(text.substr(0, gap), false, head) || !read_groups(text.substr(gap + 2), true, tail) ||
        head.size() + tail.size() > 7) {
      return std::nullopt;
    }
  }
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < head.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(head[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(head[i]);
  }
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const std::size_t at = 16 - 2 * (tail.size() - i);
    bytes[at] = static_cast<std::uint8_t>(tail[i] >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(tail[i]);
  }
  return IpAddress::v6(bytes);
}

void check_address(std::string_view text) {
  const auto parsed = velmoran::parse_ip_address(text);
  if (parsed != read_address(text)) broken("parse_ip_address disagrees with the reader");
  if (!parsed) return;
  const std::string printed = velmoran::to_string(*parsed);
  const auto again = velmoran::parse_ip_address(printed);
  if (again != parsed) broken("a printed address parses to another");
  if (velmoran::to_string(*again) != printed) broken("printing is not stable");
  if (parsed->is_v4() && printed != text) broken("an IPv4 address was accepted in another form than printed");
}

bool bits_equal(const IpAddress& a, const IpAddress& b, unsigned bits) {
  for (unsigned i = 0; i < bits; ++i) {
    const unsigned shift = 7 - i % 8;
    if (((a.bytes[i / 8] >> shift) & 1) != ((b.bytes[i / 8] >> shift) & 1)) return false;
  }
  return true;
}

void check_network(std::string_view text) {
  const auto network = velmoran::parse_ip_network(text);
  const std::size_t slash = text.find('/');
  std::optional<IpNetwork> expected;
  if (slash != std::string_view::npos) {
    const auto base = velmoran::parse_ip_address(text.substr(0, slash));
    const std::string_view length = text.substr(slash + 1);
    if (base && !length.empty() && length.size() <= 3 && all_of(length, digit)) {
      const unsigned value = static_cast<unsigned>(std::stoul(std::string(length)));
      if (value <= (base->is_v4() ? 32u : 128u) && std::to_string(value) == length) {
        expected = IpNetwork{*base, static_cast<std::uint8_t>(value)};
      }
    }
  }
  if (network != expected) broken("parse_ip_network disagrees with the reader");
  if (!network) return;
  const std::string printed = velmoran::to_string(*network);
  if (velmoran::parse_ip_network(printed) != network) broken("a printed network parses to another");
  if (!network->contains(network->base)) broken("a network does not contain its base");
  // The base with its bits flipped one at a time: inside exactly while the
  // flipped bit lies below the prefix.
  const unsigned bits = network->base.is_v4() ? 32 : 128;
  for (unsigned flip = 0; flip < bits; flip += 7) {
    IpAddress other = network->base;
    other.bytes[flip / 8] ^= static_cast<std::uint8_t>(0x80 >> (flip % 8));
    if (network->contains(other) != bits_equal(other, network->base, network->prefix_length)) {
      broken("contains() disagrees with a bit compare");
    }
  }
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool plain_text(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

std::optional<IpAddress> address_in(std::optional<std::string_view> value, bool list) {
  if (!value || !plain_text(*value)) return std::nullopt;
  if (!list) return velmoran::parse_ip_address(*value);
  return velmoran::parse_ip_address(trimmed(split(*value, ',').back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sections = velmoran::fuzz::split_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view text = sections.front().text;
  check_address(text);
  check_network(text);

  std::optional<std::string_view> xff, real, cf;
  std::string named;
  std::optional<IpAddress> peer = IpAddress::v4(10, 0, 0, 1);
  web::TrustedProxies proxies{{*velmoran::parse_ip_network("10.0.0.0/8"), *velmoran::parse_ip_network("fd00::/8")}};
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const auto [name, value] = sections[i];
    if (name == "xff") xff = value;
    if (name == "real") real = value;
    if (name == "cf") cf = value;
    if (name == "peer") peer = velmoran::parse_ip_address(value);
    if (name == "header") named = std::string(trimmed(value));
    if (name == "proxies") {
      proxies.networks.clear();
      for (std::string_view line : split(value, '\n')) {
        if (auto network = velmoran::parse_ip_network(line)) proxies.networks.push_back(*network);
      }
    }
  }
  proxies.header = named;
  const web::HeaderLookup lookup = [&](std::string_view name) -> std::optional<std::string_view> {
    if (name == web::kForwardedForHeader) return xff;
    if (name == web::kRealIpHeader) return real;
    if (name == web::kCloudflareConnectingIpHeader) return cf;
    return std::nullopt;
  };
  const auto client = web::client_address_from_headers(lookup, peer, proxies);
  std::optional<IpAddress> expected = peer;
  bool trusted = false;
  for (const IpNetwork& network : proxies.networks) {
    trusted = trusted || (peer && network.base.family == peer->family &&
                          bits_equal(*peer, network.base, network.prefix_length));
  }
  if (trusted && !named.empty()) {
    if (auto forwarded = address_in(lookup(named), true)) expected = forwarded;
  } else if (trusted) {
    if (auto forwarded = address_in(xff, true)) {
      expected = forwarded;
    } else if (auto forwarded = address_in(real, false)) {
      expected = forwarded;
    } else if (auto forwarded = address_in(cf, true)) {
      expected = forwarded;
    }
  }
  if (client != expected) broken("the client address is not the one the headers and the peer name");
  return 0;
}
