// libFuzzer target of the connection tickets and spawn codes. The text up to
// the first "@@ NAME" line is a ticket; "@@ now" holds the clock in decimal
// Unix seconds (without it the clock is the ticket's own stamp, clamped to 64
// bits, so the window check sees tickets near its edges); "@@ code" a spawn
// code and "@@ request" the integrity request it answers.
//
// The checks use a fixed secret and a signer written here from the ticket's
// definition ("A-B-H", H the first four hex digits of MD5 over "A-B/" and the
// secret, A and B canonical decimal):
// - canonical_ticket_text reads exactly the texts of a ticket's form (checked
//   against a reader here), gives the canonical writing, and a ticket and its
//   canonical text verify alike;
// - a ticket that verifies is the signer's ticket for its numbers, stamped
//   within a day of the clock, and valid until its stamp plus a day;
// - the ticket with its hash part replaced by the signer's verifies exactly
//   when its stamp lies within a day of the clock;
// - a spawn code that verifies is the signer's code for its request, and the
//   signer's code for any X free of ':' verifies.
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/shared_secret.h"
#include "crypto/ticket.h"
#include "fuzz_input.h"

namespace {

using velmoran::fuzz::broken;
namespace crypto = velmoran::crypto;

__extension__ typedef __int128 Int128;

constexpr std::string_view kSecret = "fuzzing-secret-0123456!?";
constexpr std::string_view kMaxNumber = "170141183460469231731687303715884105727";  // 2^127 - 1

std::string md5_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) broken("no MD5");
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += "0123456789abcdef"[digest[i] >> 4];
    hex += "0123456789abcdef"[digest[i] & 0x0F];
  }
  return hex;
}

std::string signed_ticket(std::string_view a, std::string_view b) {
  std::string head = std::string(a) + "-" + std::string(b);
  return head + "-" + md5_hex(head + "/" + std::string(kSecret)).substr(0, 4);
}

std::string signed_code(std::string_view x, std::string_view request) {
  const std::string digest = md5_hex(std::string(kSecret) + "_" + std::string(x) + "-" + std::string(x) + "-" +
                                     std::string(request));
  return std::string(x) + "::" + std::string(x) + "::" + digest;
}

// One ticket number read here: an optional "+", digits, at most 2^127 - 1.
struct Number {
  std::string canonical;
  Int128 value = 0;
};

std::optional<Number> read_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::size_t first = text.find_first_not_of('0');
  Number number;
  number.canonical = first == std::string_view::npos ? "0" : std::string(text.substr(first));
  if (number.canonical.size() > kMaxNumber.size() ||
      (number.canonical.size() == kMaxNumber.size() && number.canonical > kMaxNumber)) {
    return std::nullopt;
  }
  for (char c : number.canonical) number.value = number.value * 10 + (c - '0');
  return number;
}

struct Ticket {
  Number a, b;
  std::string hash;
  std::string canonical() const { return a.canonical + "-" + b.canonical + "-" + hash; }
  Int128 stamp() const { return a.value - b.value; }
};

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

std::optional<Ticket> read_ticket(std::string_view text) {
  const auto parts = split(text, "-");
  if (parts.size() < 3 || parts[2].size() != 4) return std::nullopt;
  auto a = read_number(parts[0]);
  auto b = read_number(parts[1]);
  if (!a || !b) return std::nullopt;
  return Ticket{*a, *b, std::string(parts[2])};
}

std::int64_t clamp64(Int128 value) {
  return static_cast<std::int64_t>(std::clamp<Int128>(value, INT64_MIN, INT64_MAX));
}

bool within_a_day(Int128 stamp, std::int64_t now) {
  return stamp > Int128(now) - crypto::kTicketWindowSeconds && stamp < Int128(now) + crypto::kTicketWindowSeconds;
}

void check_ticket(std::string_view text, std::optional<std::int64_t> clock, const crypto::CryptoSettings& settings) {
  const std::optional<Ticket> ticket = read_ticket(text);
  const auto canonical = crypto::canonical_ticket_text(text);
  if (canonical.has_value() != ticket.has_value()) broken("canonical_ticket_text reads other than a ticket's form");
  const std::int64_t now = clock ? *clock : ticket ? clamp64(ticket->stamp()) : 0;
  const auto until = crypto::verify_ticket_valid_until(text, settings, now);
  if (crypto::verify_ticket(text, settings, now) != until.has_value()) broken("the two ticket checks disagree");
  if (!ticket) {
    if (until) broken("a ticket of another form verified");
    return;
  }
  if (*canonical != ticket->canonical()) broken("canonical_ticket_text gave another writing");
  if (crypto::canonical_ticket_text(*canonical) != canonical) broken("the canonical text is not canonical");
  if (crypto::verify_ticket_valid_until(*canonical, settings, now) != until) {
    broken("a ticket and its canonical text verify differently");
  }
  const std::string made = signed_ticket(ticket->a.canonical, ticket->b.canonical);
  const bool in_window = within_a_day(ticket->stamp(), now);
  if (until) {
    if (*canonical != made) broken("a ticket the signer did not make verified");
    if (!in_window) broken("a ticket stamped outside the window verified");
    if (*until != clamp64(ticket->stamp() + crypto::kTicketWindowSeconds)) broken("a wrong end of validity");
  }
  // The same writing with the signer's hash part.
  const std::size_t hash_at = text.find('-', text.find('-') + 1) + 1;
  std::string resigned(text);
  resigned.replace(hash_at, 4, made.substr(made.size() - 4));
  const auto resigned_until = crypto::verify_ticket_valid_until(resigned, settings, now);
  if (resigned_until.has_value() != in_window) broken("a signed ticket's acceptance is not its window");
}

void check_code(std::string_view code, std::string_view request, const crypto::CryptoSettings& settings) {
  const auto parts = split(code, "::");
  const bool accepted = crypto::verify_session_token(code, request, settings);
  if (accepted && (parts.size() != 3 || code != signed_code(parts[0], request))) {
    broken("a spawn code the signer did not make verified");
  }
  if (parts.size() == 3) {
    const bool colon_free = parts[0].find(':') == std::string_view::npos;
    const std::string made = signed_code(parts[0], request);
    if (colon_free && !crypto::verify_session_token(made, request, settings)) broken("a signed spawn code was refused");
    // The first part's code under the second part's name.
    const std::string mixed = std::string(parts[0]) + "::" + std::string(parts[1]) + made.substr(made.rfind("::"));
    if (parts[0] != parts[1] && crypto::verify_session_token(mixed, request, settings)) {
      broken("a spawn code with two different names verified");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const crypto::CryptoSettings settings = crypto::make_crypto_settings(kSecret, 0).value();
  const auto sections = velmoran::fuzz::split_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  std::optional<std::int64_t> now;
  std::optional<std::string_view> code;
  std::string_view request;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const std::string_view text = sections[i].text;
    if (sections[i].name == "now") {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size()) now = value;
    } else if (sections[i].name == "code") {
      code = text;
    } else if (sections[i].name == "request") {
      request = text;
    }
  }
  check_ticket(sections.front().text, now, settings);
  if (code) check_code(*code, request, settings);
  return 0;
}
