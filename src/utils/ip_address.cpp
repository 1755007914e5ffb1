/*
 * Parses IPv4 and IPv6 addresses and CIDR networks from text, writes them back in one fixed form,
 * and tests membership and hashes by bytes. parse_ip_address picks the family by looking for a
 * colon and fills a zeroed 16-byte array through the matching parser; parse_ip_network builds on
 * it and adds the prefix length. The parsers report failure by an empty optional and accept only
 * text they consume to the end. Unused bytes of an IPv4 address stay zero, which equality relies
 * on since it compares the whole array.
 */
#include "utils/ip_address.h"

#include <fmt/format.h>

#include <vector>

namespace velmoran {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four dotted decimal fields into out[0..3].
bool parse_v4_into(std::string_view text, std::uint8_t* out) {
  // At most three digits are read per field, so the value cannot exceed 999 before the range test.
  // In "1234.0.0.1" the fourth digit stands where a dot must be, and the parse fails. Bytes
  // already written to `out` remain after a failure, so the caller must discard them.
  int field = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    unsigned value = 0;
    while (i < text.size() && is_digit(text[i]) && i - start < 3) value = value * 10 + static_cast<unsigned>(text[i++] - '0');
    const std::size_t digits = i - start;
    if (digits == 0 || value > 255) return false;
    if (digits > 1 && text[start] == '0') return false;
    out[field++] = static_cast<std::uint8_t>(value);
    // The fourth field must end the text, which refuses a trailing dot, port or fifth field.
    if (field == 4) return i == text.size();
    if (i >= text.size() || text[i] != '.') return false;
    ++i;
  }
}

// Collects the groups before "::" in head and those after it in tail, then places head from the
// front and tail against the end, leaving zeros between. "2001:db8::1" gives two head groups and
// one tail group, which lands in word 7. `out` is written only once the text has been accepted.
bool parse_v6_into(std::string_view text, std::array<std::uint8_t, 16>& out) {
  if (text.empty()) return false;
  std::vector<std::uint16_t> head, tail;
  std::vector<std::uint16_t>* groups = &head;
  bool compressed = false;
  bool v4_tail = false;
  std::uint8_t v4[4] = {};
  std::size_t i = 0;
  if (text.substr(0, 2) == "::") {
    compressed = true;
    groups = &tail;
    i = 2;
    if (i == text.size()) {
      out.fill(0);
      return true;
    }
  } else if (text[0] == ':') {
    return false;
  }
  while (i < text.size()) {
    // A dotted IPv4 part may end the address.
    const std::size_t next_colon = text.find(':', i);
    const std::string_view piece = text.substr(i, next_colon == std::string_view::npos ? std::string_view::npos : next_colon - i);
    // Only the last piece may be dotted. It goes to v4 rather than to a group list, and counts as
    // two groups below.
    if (next_colon == std::string_view::npos && piece.find('.') != std::string_view::npos) {
      if (!parse_v4_into(piece, v4)) return false;
      v4_tail = true;
      i = text.size();
      break;
    }
    // Four hex digits at most keep the value within 16 bits.
    if (piece.empty() || piece.size() > 4) return false;
    unsigned value = 0;
    for (char c : piece) {
      const int h = hex_value(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<unsigned>(h);
    }
    groups->push_back(static_cast<std::uint16_t>(value));
    i += piece.size();
    if (i == text.size()) break;
    // i is at a ':'.
    if (i + 1 < text.size() && text[i + 1] == ':') {
      // A second "::" is refused, since the number of zeros each one stands for would be
      // ambiguous.
      if (compressed) return false;
      compressed = true;
      groups = &tail;
      i += 2;
      if (i == text.size()) break;
      // Refuses a third colon in a row, as in "1:::2".
      if (text[i] == ':') return false;
    } else {
      ++i;
      if (i == text.size()) return false;  // a trailing single ':'
    }
  }
  const std::size_t words = head.size() + tail.size() + (v4_tail ? 2 : 0);
  // A "::" must stand for at least one group, so at most seven others may be given; without it
  // there must be exactly eight.
  if (compressed ? words > 7 : words != 8) return false;
  out.fill(0);
  std::size_t w = 0;
  for (std::uint16_t g : head) {
    out[w * 2] = static_cast<std::uint8_t>(g >> 8);
    out[w * 2 + 1] = static_cast<std::uint8_t>(g & 0xff);
    ++w;
  }
  w = 8 - tail.size() - (v4_tail ? 2 : 0);
  for (std::uint16_t g : tail) {
    out[w * 2] = static_cast<std::uint8_t>(g >> 8);
    out[w * 2 + 1] = static_cast<std::uint8_t>(g & 0xff);
    ++w;
  }
  if (v4_tail) std::copy(v4, v4 + 4, out.begin() + 12);
  return true;
}

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress address;
  address.family = Family::V4;
  address.bytes[0] = a;
  address.bytes[1] = b;
  address.bytes[2] = c;
  address.bytes[3] = d;
  return address;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes) {
  IpAddress address;
  address.family = Family::V6;
  address.bytes = bytes;
  return address;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  IpAddress address;
  // A dotted IPv4 address has no colon and an IPv6 address has at least two, so the colon settles
  // the family before parsing.
  if (text.find(':') == std::string_view::npos) {
    if (!parse_v4_into(text, address.bytes.data())) return std::nullopt;
    address.family = IpAddress::Family::V4;
    return address;
  }
  if (!parse_v6_into(text, address.bytes)) return std::nullopt;
  address.family = IpAddress::Family::V6;
  return address;
}

std::string to_string(const IpAddress& address) {
  const auto& b = address.bytes;
  if (address.is_v4()) return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
  std::uint16_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = static_cast<std::uint16_t>(b[i * 2] << 8 | b[i * 2 + 1]);
  bool mapped = true;
  for (int i = 0; i < 5; ++i) mapped = mapped && words[i] == 0;
  // Comes before the search for zero runs, so a mapped address gets its dotted form. It still
  // differs from the plain IPv4 text, as the two are different addresses.
  if (mapped && words[5] == 0xffff) return fmt::format("::ffff:{}.{}.{}.{}", b[12], b[13], b[14], b[15]);
  // The longest run of two or more zero groups, the first on a tie.
  int best_start = -1, best_length = 0;
  for (int i = 0; i < 8;) {
    if (words[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && words[j] == 0) ++j;
    // The strict comparison keeps the first of equal runs, and a single zero group is left to be
    // written as "0".
    if (j - i > best_length && j - i >= 2) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    // best_start stays -1 when there is no run to shorten, so this never matches then. For
    // 2001:db8::1 the run starts at 2 with length 5, and the loop resumes at group 7.
    if (i == best_start) {
      out += "::";
      i += best_length - 1;
      continue;
    }
    // No colon is added after "::", which already ends in one.
    if (!out.empty() && out.back() != ':') out += ':';
    out += fmt::format("{:x}", words[i]);
  }
  return out;
}

// Compares whole bytes first, then the leading bits of the next one. A /20 compares two bytes and
// then four bits under the mask 0xf0. The prefix length must fit the family, as parse_ip_network
// ensures, or the byte index would leave the address.
bool IpNetwork::contains(const IpAddress& address) const {
  if (address.family != base.family) return false;
  const unsigned bits = prefix_length;
  const unsigned full = bits / 8;
  for (unsigned i = 0; i < full; ++i)
    if (address.bytes[i] != base.bytes[i]) return false;
  if (const unsigned rest = bits % 8; rest != 0) {
    const std::uint8_t mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    if ((address.bytes[full] & mask) != (base.bytes[full] & mask)) return false;
  }
  return true;
}

std::optional<IpNetwork> parse_ip_network(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto base = parse_ip_address(text.substr(0, slash));
  if (!base) return std::nullopt;
  const std::string_view length_text = text.substr(slash + 1);
  // Three digits at most keep the sum below 1000, so it cannot overflow before the limit is
  // tested.
  if (length_text.empty() || length_text.size() > 3) return std::nullopt;
  if (length_text.size() > 1 && length_text[0] == '0') return std::nullopt;
  unsigned length = 0;
  for (char c : length_text) {
    if (!is_digit(c)) return std::nullopt;
    length = length * 10 + static_cast<unsigned>(c - '0');
  }
  if (length > (base->is_v4() ? 32u : 128u)) return std::nullopt;
  return IpNetwork{*base, static_cast<std::uint8_t>(length)};
}

std::string to_string(const IpNetwork& network) {
  return fmt::format("{}/{}", to_string(network.base), network.prefix_length);
}

}  // namespace velmoran

// Equal addresses have the same family and bytes, so they hash alike. Mixing in the family and
// reading only size() bytes skips the zero filler of IPv4.
std::size_t std::hash<velmoran::IpAddress>::operator()(const velmoran::IpAddress& address) const noexcept {
  // FNV-1a over the family and the used bytes.
  std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint8_t>(address.family);
  h *= 1099511628211ull;
  for (std::size_t i = 0; i < address.size(); ++i) {
    h ^= address.bytes[i];
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}
