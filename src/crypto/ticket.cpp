#include "crypto/ticket.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

namespace velmoran::crypto {
namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr UInt128 kInt128Max = (UInt128(1) << 127) - 1;

using Md5Hex = std::array<char, 32>;

// MD5 of the concatenated pieces as 32 lower-case hex digits; nothing when
// the digest is unavailable (then every check fails closed).
std::optional<Md5Hex> md5_hex(std::initializer_list<std::string_view> pieces) {
  static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (md5 == nullptr) return std::nullopt;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md5, nullptr) != 1) return std::nullopt;
  for (std::string_view piece : pieces) {
    if (EVP_DigestUpdate(ctx.get(), piece.data(), piece.size()) != 1) return std::nullopt;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  Md5Hex hex;
  for (unsigned i = 0; i < 16; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return hex;
}

// One ticket number: an optional "+" then at least one digit, within the
// signed 128-bit range. The text can hold no "-" (the ticket was split at it),
// so the value is never negative.
struct TicketNumber {
  Int128 value = 0;
  std::string_view canonical;  // the digits without sign and leading zeros ("0" for zero)
};

std::optional<TicketNumber> parse_ticket_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  UInt128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checked before the step: value * 10 of a 39-digit value would wrap
    // around 2^128 and could come back below the limit.
    const auto digit = UInt128(c - '0');
    if (value > (kInt128Max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  const std::size_t first = text.find_first_not_of('0');
  TicketNumber number;
  number.value = Int128(value);
  number.canonical = first == std::string_view::npos ? text.substr(text.size() - 1) : text.substr(first);
  return number;
}

// The three parts of a ticket's form: A and B read as numbers, H as written.
// Parts after the third are left off.
struct TicketParts {
  TicketNumber a;
  TicketNumber b;
  std::string_view hash;
};

std::optional<TicketParts> split_ticket(std::string_view ticket) {
  std::string_view parts[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    if (start > ticket.size()) return std::nullopt;  // fewer than three parts
    const std::size_t dash = ticket.find('-', start);
    const std::size_t end = dash == std::string_view::npos ? ticket.size() : dash;
    parts[i] = ticket.substr(start, end - start);
    start = dash == std::string_view::npos ? ticket.size() + 1 : dash + 1;
  }
  const auto a = parse_ticket_number(parts[0]);
  const auto b = parse_ticket_number(parts[1]);
  if (!a || !b || parts[2].size() != 4) return std::nullopt;
  return TicketParts{*a, *b, parts[2]};
}

// The ticket's time stamp A - B when its form and hash part are right.
std::optional<Int128> ticket_stamp(std::string_view ticket, const CryptoSettings& settings) {
  const auto parts = split_ticket(ticket);
  if (!parts) return std::nullopt;
  const auto digest = md5_hex({parts->a.canonical, "-", parts->b.canonical, "/", settings.secret_text()});
  if (!digest || !std::equal(parts->hash.begin(), parts->hash.end(), digest->begin())) return std::nullopt;
  // Both values lie in [0, 2^127 - 1], so the difference cannot wrap.
  return parts->a.value - parts->b.value;
}

std::int64_t wall_clock_unix_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace

std::optional<std::int64_t> verify_ticket_valid_until(std::string_view ticket, const CryptoSettings& settings,
                                                      std::int64_t now_unix_seconds) {
  const std::optional<Int128> stamp = ticket_stamp(ticket, settings);
  if (!stamp) return std::nullopt;
  // now +- one day stays far inside 128 bits, so neither bound wraps.
  const Int128 now = now_unix_seconds;
  if (*stamp <= now - kTicketWindowSeconds || *stamp >= now + kTicketWindowSeconds) return std::nullopt;
  const Int128 end = *stamp + kTicketWindowSeconds;
  constexpr Int128 kMax = INT64_MAX;
  constexpr Int128 kMin = INT64_MIN;
  return static_cast<std::int64_t>(std::clamp(end, kMin, kMax));
}

std::optional<std::int64_t> verify_ticket_valid_until(std::string_view ticket, const CryptoSettings& settings) {
  return verify_ticket_valid_until(ticket, settings, wall_clock_unix_seconds());
}

std::optional<std::string> canonical_ticket_text(std::string_view ticket) {
  const auto parts = split_ticket(ticket);
  if (!parts) return std::nullopt;
  std::string text;
  text.reserve(parts->a.canonical.size() + parts->b.canonical.size() + parts->hash.size() + 2);
  text.append(parts->a.canonical).append("-").append(parts->b.canonical).append("-").append(parts->hash);
  return text;
}

bool verify_ticket(std::string_view ticket, const CryptoSettings& settings, std::int64_t now_unix_seconds) {
  return verify_ticket_valid_until(ticket, settings, now_unix_seconds).has_value();
}

bool verify_ticket(std::string_view ticket, const CryptoSettings& settings) {
  return verify_ticket(ticket, settings, wall_clock_unix_seconds());
}

bool verify_session_token(std::string_view spawn_code, std::string_view integrity_request,
                          const CryptoSettings& settings) {
  constexpr std::string_view kSeparator = "::";
  std::string_view parts[3];
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = spawn_code.find(kSeparator, start);
    if (count == 3) return false;  // a fourth part
    parts[count++] = spawn_code.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (at == std::string_view::npos) break;
    start = at + kSeparator.size();
  }
  if (count != 3) return false;
  const std::string_view x = parts[0], y = parts[1], d = parts[2];
  if (x != y || d.size() != 32) return false;
  const auto digest = md5_hex({settings.secret_text(), "_", y, "-", x, "-", integrity_request});
  return digest && std::equal(d.begin(), d.end(), digest->begin());
}

}  // namespace velmoran::crypto
