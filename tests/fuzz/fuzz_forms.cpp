// libFuzzer target of the form bodies of the administration and
// authentication posts and of the archive path's decoding. The text up to the
// first "@@ NAME" line is the body (and the path); a section "@@ type" holds
// the content type, "@@ error" a transport error of the body.
//
// Checked on every input:
// - replace_invalid_utf8 gives valid UTF-8, is the identity on valid UTF-8
//   and replaces exactly the maximal invalid subparts, one U+FFFD each (an
//   independent decoder here says which);
// - unescape and percent_decode give back any bytes that were encoded for
//   them, and agree on a text both read (no "+", every "%" escaped);
//   percent_decode refuses exactly the texts with a "%" not followed by two
//   hex digits; is_well_formed_utf8 agrees with the decoder here;
// - parse_urlencoded's pairs are the decoded segments of the body, and the
//   pairs encoded as a body parse back to themselves;
// - read_form accepts only what the pairs make: each field the one pair of
//   its name, no field twice, every required field given, and the content
//   type and body error decide the rejections.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "web_server/form.h"
#include "web_server/path_text.h"

namespace {

using velmoran::fuzz::broken;
namespace web = velmoran::web_server;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at text[i], or the length of
// its maximal invalid subpart as a negative number (at least one byte).
int sequence_at(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= text.size()) return -k;
    const auto next = static_cast<unsigned char>(text[i + k]);
    if (next < low || next > high) return -k;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const int n = sequence_at(text, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string replaced_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const int n = sequence_at(text, i);
    if (n > 0) {
      out.append(text.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append(kReplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool every_percent_escapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

// Bytes as a form value: letters and digits stay, a space is "+", the rest
// "%XX" in the letter case `upper` says.
std::string form_encode(std::string_view bytes, bool upper) {
  const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
        b == '.' || b == '*') {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 0x0F];
    }
  }
  return out;
}

// Bytes as a path: "%" and the bytes outside printable ASCII escaped.
std::string percent_encode(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out += c;
    } else {
      out += '%';
      out += "0123456789ABCDEF"[b >> 4];
      out += "0123456789ABCDEF"[b & 0x0F];
    }
  }
  return out;
}

void check_text_decoders(std::string_view text) {
  const std::string replaced = web::replace_invalid_utf8(text);
  if (!valid_utf8(replaced)) broken("replace_invalid_utf8 gave invalid UTF-8");
  if (replaced != replaced_utf8(text)) broken("replace_invalid_utf8 replaced other than the maximal invalid subparts");
  const bool valid = valid_utf8(text);
  if (valid && replaced != text) broken("replace_invalid_utf8 changed valid UTF-8");
  if (web::is_well_formed_utf8(text) != valid) broken("is_well_formed_utf8 disagrees on the text");

  const std::string bytes = web::unescape(text);
  if (bytes.size() > text.size()) broken("unescape grew the text");
  if (web::unescape(form_encode(text, false)) != text || web::unescape(form_encode(text, true)) != text) {
    broken("unescape does not give back encoded bytes");
  }
  if (web::unescape(form_encode(bytes, true)) != bytes) broken("unescape does not give back its own result");

  const std::optional<std::string> path = web::percent_decode(text);
  if (path.has_value() != every_percent_escapes(text)) broken("percent_decode refuses other than a bad escape");
  if (path) {
    if (path->size() > text.size()) broken("percent_decode grew the text");
    if (text.find('+') == std::string_view::npos && *path != bytes) broken("percent_decode and unescape disagree");
    const auto again = web::percent_decode(percent_encode(*path));
    if (!again || *again != *path) broken("percent_decode does not give back encoded bytes");
  }
  const auto plain = web::percent_decode(percent_encode(text));
  if (!plain || *plain != text) broken("percent_decode does not give back the encoded input");
}

// The segments of a body between "&"s, empty ones left out.
std::vector<std::string_view> segments(std::string_view body) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t amp = body.find('&', start);
    if (amp == std::string_view::npos) amp = body.size();
    if (amp > start) out.push_back(body.substr(start, amp - start));
    start = amp + 1;
  }
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

void check_pairs(std::string_view body, const Pairs& pairs) {
  const auto parts = segments(body);
  if (parts.size() != pairs.size()) broken("parse_urlencoded made other than one pair per segment");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t eq = parts[i].find('=');
    const std::string_view name = parts[i].substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : parts[i].substr(eq + 1);
    if (pairs[i].first != web::replace_invalid_utf8(web::unescape(name)) ||
        pairs[i].second != web::replace_invalid_utf8(web::unescape(value))) {
      broken("a pair is not its decoded segment");
    }
    if (!valid_utf8(pairs[i].first) || !valid_utf8(pairs[i].second)) broken("a pair holds invalid UTF-8");
  }
  std::string encoded;
  for (const auto& [name, value] : pairs) {
    if (!encoded.empty()) encoded += '&';
    encoded += form_encode(name, false);
    encoded += '=';
    encoded += form_encode(value, true);
  }
  const Pairs again = web::parse_urlencoded(encoded);
  if (again.size() != pairs.size()) broken("encoded pairs parse to another count");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // A pair whose name and value are both empty encodes as "=", which reads
    // back as such a pair too.
    if (again[i] != pairs[i]) broken("encoded pairs parse to other pairs");
  }
}

constexpr web::FormField kFields[] = {{"request_token"}, {"status", false}, {"secret"}};
constexpr web::FormRecord kRecord{"fuzz::Form", kFields};

void check_form(std::optional<std::string_view> type, std::string_view body, std::optional<std::string_view> error,
                const Pairs& pairs) {
  const auto form = web::read_form(type, body, kRecord, error);
  const bool type_ok = type && type->starts_with(web::kFormContentType);
  if (!type_ok) {
    if (form || form.error().status != 415) broken("a body of another content type was read");
    return;
  }
  if (error) {
    if (form || form.error().status != 400) broken("a body cut short was read");
    return;
  }
  bool duplicate = false, missing = false;
  std::vector<std::optional<std::string>> expected(std::size(kFields));
  for (const auto& [name, value] : pairs) {
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      if (kFields[i].name != name) continue;
      if (expected[i]) duplicate = true;
      if (!expected[i]) expected[i] = value;
    }
  }
  for (std::size_t i = 0; i < std::size(kFields); ++i) missing = missing || (kFields[i].required && !expected[i]);
  if (form) {
    if (duplicate || missing) broken("read_form accepted a duplicate or a missing field");
    if (*form != expected) broken("read_form filled a field with another value");
  } else if (form.error().status != 422 || !(duplicate || missing)) {
    broken("read_form refused a complete record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sections = velmoran::fuzz::split_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view body = sections.front().text;
  std::optional<std::string_view> type, error;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (sections[i].name == "type") type = sections[i].text;
    if (sections[i].name == "error") error = sections[i].text;
  }
  check_text_decoders(body);
  const Pairs pairs = web::parse_urlencoded(body);
  check_pairs(body, pairs);
  check_form(type, body, error, pairs);
  return 0;
}
