#include "utils/text.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace velmoran {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at `pos` and advances `pos` past it; an invalid byte
// becomes U+FFFD and is skipped on its own.
char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos);
  utf8proc_int32_t c = 0;
  const utf8proc_ssize_t used = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &c);
  if (used <= 0) {
    pos += 1;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(used);
  return static_cast<char32_t>(c);
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(next_char(text, pos));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  utf8proc_uint8_t buf[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool is_cased(char32_t c) {
  const auto cp = static_cast<utf8proc_int32_t>(c);
  const utf8proc_category_t cat = utf8proc_category(cp);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT ||
         utf8proc_islower(cp) || utf8proc_isupper(cp);
}

bool is_case_ignorable(char32_t c) {
  switch (c) {
    case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x0387: case 0x055F: case 0x05F4:
    case 0x2018: case 0x2019: case 0x2024: case 0x2027: case 0xFE13: case 0xFE52: case 0xFE55:
    case 0xFF07: case 0xFF0E: case 0xFF1A:
      return true;
    default:
      break;
  }
  const utf8proc_category_t cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_ME || cat == UTF8PROC_CATEGORY_CF ||
         cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_SK;
}

// Whether a cased letter follows position `pos` (case-ignorable characters
// skipped): the second half of the final-sigma test.
bool cased_after(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    if (is_case_ignorable(c)) continue;
    return is_cased(c);
  }
  return false;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020: case 0x0085:
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string to_lower_unicode(std::string_view text) {
  std::string out;
  append_lower_unicode(out, text);
  return out;
}

void append_lower_unicode(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  // A capital sigma becomes the final form when a cased letter precedes it
  // and none follows it (case-ignorable characters in between are skipped).
  bool cased_before = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    } else if (c == 0x0130) {  // capital I with dot above lowers to i + combining dot above
      out.push_back('i');
      append_utf8(out, 0x0307);
    } else if (c == 0x03A3) {
      append_utf8(out, cased_before && !cased_after(text, pos) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
    if (!is_case_ignorable(c)) cased_before = is_cased(c);
  }
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (is_unicode_white_space(next_char(text, pos))) continue;
    if (begin == text.size()) begin = start;
    end = pos;
  }
  if (begin == text.size()) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

std::size_t levenshtein_distance(std::string_view a, std::string_view b) {
  const std::vector<char32_t> x = decode(a);
  const std::vector<char32_t> y = decode(b);
  if (x.empty()) return y.size();
  if (y.empty()) return x.size();
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitute = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::size_t name_distance(std::string_view a, std::string_view b) {
  const std::string lower_a = to_lower_unicode(a);
  const std::string lower_b = to_lower_unicode(b);
  const std::string_view x = trim_unicode(lower_a);
  const std::string_view y = trim_unicode(lower_b);
  if (x == y) return 0;
  return levenshtein_distance(x, y);
}

namespace {

// Byte offset where cluster number `n` (0-based) starts, or text.size() when
// the text has `n` clusters or fewer; `count` receives the clusters seen.
std::size_t grapheme_cut(std::string_view text, std::size_t n, std::size_t& count) {
  count = 0;
  std::size_t pos = 0;
  utf8proc_int32_t state = 0;
  char32_t previous = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    const bool boundary =
        count == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                       static_cast<utf8proc_int32_t>(c), &state);
    if (boundary) {
      if (count == n) return start;
      ++count;
    }
    previous = c;
  }
  return text.size();
}

}  // namespace

void truncate_graphemes(std::string& text, std::size_t n) {
  // Every cluster takes at least one byte.
  if (text.size() <= n) return;
  std::size_t count = 0;
  const std::size_t cut = grapheme_cut(text, n, count);
  if (cut < text.size()) text.resize(cut);
}

std::size_t count_graphemes(std::string_view text) {
  std::size_t count = 0;
  grapheme_cut(text, static_cast<std::size_t>(-1), count);
  return count;
}

std::string keep_characters(std::string_view text, bool (*keep)(char32_t c)) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    if (keep(c)) append_utf8(out, c);
  }
  return out;
}

std::size_t grapheme_end(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  utf8proc_int32_t state = 0;
  char32_t previous = next_char(text, pos);
  while (pos < text.size()) {
    std::size_t next = pos;
    const char32_t c = next_char(text, next);
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous), static_cast<utf8proc_int32_t>(c),
                                         &state)) {
      break;
    }
    previous = c;
    pos = next;
  }
  return pos;
}

void remove_line_separators(std::string& text) {
  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8; U+000B is one byte.
  std::size_t first = 0;
  while (first < text.size() && text[first] != '\x0B' && text[first] != '\xE2') ++first;
  std::size_t kept = first;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] == '\x0B') continue;
    if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      i += 2;
      continue;
    }
    text[kept++] = text[i];
  }
  text.resize(kept);
}

namespace {

bool is_printable_by_category(char32_t c) {
  if (c == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

bool is_combining_mark(char32_t c) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
}

// Printable and combining-mark flags of the code points below U+0800 (Latin,
// Greek, Cyrillic, ...), which make up nearly every chat text.
enum : std::uint8_t { kPrintable = 1, kCombining = 2 };
const std::array<std::uint8_t, 0x800>& small_character_flags() {
  static const std::array<std::uint8_t, 0x800> flags = [] {
    std::array<std::uint8_t, 0x800> out{};
    for (char32_t c = 0; c < out.size(); ++c) {
      out[c] = static_cast<std::uint8_t>((is_printable_by_category(c) ? kPrintable : 0) |
                                         (is_combining_mark(c) ? kCombining : 0));
    }
    return out;
  }();
  return flags;
}

void append_escapes(std::string& out, std::string_view text, bool quotes) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    // Printable ASCII other than the escaped two goes through as it is.
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      std::size_t end = pos + 1;
      while (end < text.size()) {
        const auto b = static_cast<unsigned char>(text[end]);
        if (b < 0x20 || b >= 0x7F || b == '\\' || b == '"') break;
        ++end;
      }
      out.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    // A printable two-byte character (most of Latin, Greek, Cyrillic) too.
    if (byte >= 0xC2 && byte <= 0xDF && pos + 1 < text.size() &&
        (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80) {
      const char32_t c = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[pos + 1]) & 0x3Fu);
      const std::uint8_t f = small_character_flags()[c];
      if ((f & kPrintable) != 0 && (start != 0 || (f & kCombining) == 0)) {
        out.append(text.substr(pos, 2));
        pos += 2;
        continue;
      }
    }
    const char32_t c = next_char(text, pos);
    if (c == kReplacement && text.substr(start, pos - start) != "\xEF\xBF\xBD") {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(text[start]));
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\0': out += "\\0"; continue;
      case '"':
        out += quotes ? "\\\"" : "\"";
        continue;
      default:
        break;
    }
    bool printable = false;
    bool combining = false;
    if (c < 0x800) {
      const std::uint8_t f = small_character_flags()[c];
      printable = (f & kPrintable) != 0;
      combining = (f & kCombining) != 0;
    } else {
      printable = is_printable_by_category(c);
      combining = is_combining_mark(c);
    }
    if (!printable || (start == 0 && combining)) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
}

}  // namespace

std::string debug_text(std::string_view text) {
  std::string out = "\"";
  append_escapes(out, text, true);
  out += '"';
  return out;
}

void append_debug_escaped(std::string& out, std::string_view text) { append_escapes(out, text, false); }

std::string game_mode_storage_prefix(std::string_view name, std::uint32_t game_mode) {
  std::string key;
  switch (game_mode) {
    case kGameModeVizedivizi:
      key = "vizedivizi_";
      break;
    case kGameModeMode036:
      key = "mode036_";
      break;
    default:
      break;
  }
  key.append(name);
  return key;
}

Expected<NetworkMode> parse_network_mode(std::string_view text) {
  const std::string lower = to_lower_unicode(text);
  if (lower == "host") return NetworkMode::Host;
  if (lower == "relay") return NetworkMode::Relay;
  return fail("no match");
}

std::string optional_debug_text(std::optional<std::string_view> text) {
  if (!text) return "None";
  std::string out = "Some(\"";
  append_escapes(out, *text, true);
  out += "\")";
  return out;
}

// Under the Unicode lower-case mapping the only non-ASCII character that
// becomes ASCII is the Kelvin sign (U+212A, UTF-8 E2 84 AA), which becomes k.
// Every other non-ASCII character lower-cases to something non-ASCII (İ to i
// followed by a combining dot), so the text matches no ASCII name.
std::optional<std::size_t> lower_ascii_form(std::string_view text, std::span<char> out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char lowered = 0;
    if (byte < 0x80) {
      lowered = (byte >= 'A' && byte <= 'Z') ? char(byte - 'A' + 'a') : char(byte);
      i += 1;
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      lowered = 'k';
      i += 3;
    } else {
      return std::nullopt;
    }
    if (n == out.size()) return std::nullopt;
    out[n++] = lowered;
  }
  return n;
}

}  // namespace velmoran
