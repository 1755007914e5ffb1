#include "wordsieve/sieve.h"

#include <fmt/format.h>
#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <cstring>
#include <limits>
#include <utility>

#include "utils/panic.h"
#include "utils/text.h"

namespace velmoran::wordsieve {

// Word boundaries (Unicode Standard Annex #29) come from ICU: utf8proc,
// behind utils/text.h, gives grapheme clusters and case mappings but no word
// boundaries. ICU walks UTF-16 markedly faster than UTF-8, so each text is
// copied into UTF-16 with the UTF-8 offset of every unit beside it. Each
// thread keeps one iterator and its buffers and points them at every new
// text, so a warm filter allocates nothing but its result.
struct WordSieve::Scratch {
  UBreakIterator* words = nullptr;
  std::u16string utf16;
  std::vector<std::size_t> utf8_offsets;  // by UTF-16 unit, then the text's end
  std::string mapped;
  std::string lowered;
  std::string form;

  Scratch() {
    UErrorCode status = U_ZERO_ERROR;
    words = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
    if (U_FAILURE(status)) panic(fmt::format("The word-boundary iterator cannot be opened: {}", u_errorName(status)));
  }
  ~Scratch() { ubrk_close(words); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

namespace {

WordSieve::Scratch& scratch() {
  thread_local WordSieve::Scratch s;
  return s;
}

// The text in UTF-16, an invalid byte becoming one U+FFFD as utils/text.h
// reads it, and the UTF-8 offset where each unit's character starts.
void to_utf16(std::string_view text, WordSieve::Scratch& s) {
  const std::size_t n = text.size();
  // A UTF-8 text never needs more UTF-16 units than it has bytes.
  s.utf16.resize(n);
  s.utf8_offsets.resize(n + 1);
  char16_t* units = s.utf16.data();
  std::size_t* offsets = s.utf8_offsets.data();
  std::size_t count = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < n;) {
    const std::size_t start = i;
    std::uint32_t c = b[i];
    std::size_t length = 1;
    if (c >= 0x80) {
      const auto continuation = [&](std::size_t k) { return i + k < n && (b[i + k] & 0xC0) == 0x80; };
      if (c >= 0xC2 && c <= 0xDF && continuation(1)) {
        c = ((c & 0x1F) << 6) | (b[i + 1] & 0x3F);
        length = 2;
      } else if (c >= 0xE0 && c <= 0xEF && continuation(1) && continuation(2)) {
        c = ((c & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F);
        length = 3;
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD, length = 1;
      } else if (c >= 0xF0 && c <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        c = ((c & 0x07) << 18) | ((b[i + 1] & 0x3F) << 12) | ((b[i + 2] & 0x3F) << 6) | (b[i + 3] & 0x3F);
        length = 4;
        if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD, length = 1;
      } else {
        c = 0xFFFD;
      }
    }
    i += length;
    if (c >= 0x10000) {
      units[count] = static_cast<char16_t>(0xD7C0 + (c >> 10));
      offsets[count++] = start;
      units[count] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
      offsets[count++] = start;
    } else {
      units[count] = static_cast<char16_t>(c);
      offsets[count++] = start;
    }
  }
  offsets[count] = n;
  s.utf16.resize(count);
}

bool is_ignored(std::string_view cluster) { return kIgnoredCharacters.find(cluster) != std::string_view::npos; }

// The code point of a cluster that is one character below U+0800 (one or two
// UTF-8 bytes), or -1.
std::int32_t small_code_point(std::string_view cluster) {
  const auto* b = reinterpret_cast<const unsigned char*>(cluster.data());
  if (cluster.size() == 1 && b[0] < 0x80) return b[0];
  if (cluster.size() == 2 && b[0] >= 0xC2 && b[0] <= 0xDF && (b[1] & 0xC0) == 0x80) {
    return ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
  }
  return -1;
}

std::string lower(std::string_view text) {
  std::string out;
  append_lower_unicode(out, text);
  return out;
}

template <class Each>
void for_each_line(std::string_view source, Each&& each) {
  std::size_t number = 0;
  while (true) {
    const std::size_t end = source.find('\n');
    ++number;
    if (!each(number, source.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    source.remove_prefix(end + 1);
  }
}

}  // namespace

Expected<WordSieve> WordSieve::build(std::string_view alias_source, std::string_view word_source) {
  WordSieve sieve;

  // Look-alikes in the order first named, each with the base of its line.
  std::vector<std::string> keys;
  std::vector<std::string> line_bases;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> key_index;
  std::string error;
  for_each_line(alias_source, [&](std::size_t number, std::string_view line) {
    const std::string_view trimmed = trim_unicode(line);
    if (trimmed.empty()) {
      error = fmt::format("letter alias line {} holds no character", number);
      return false;
    }
    std::size_t pos = grapheme_end(trimmed, 0);
    const std::string_view base = trimmed.substr(0, pos);
    while (pos < trimmed.size()) {
      const std::size_t end = grapheme_end(trimmed, pos);
      const std::string_view cluster = trimmed.substr(pos, end - pos);
      pos = end;
      if (key_index.find(cluster) != key_index.end()) continue;
      key_index.emplace(std::string(cluster), keys.size());
      keys.emplace_back(cluster);
      line_bases.emplace_back(base);
    }
    return true;
  });
  if (!error.empty()) return fail(std::move(error));

  // Each look-alike stands for the end of its chain of bases; in a cycle
  // (a line's base named as a look-alike by an earlier line that this line
  // names back) it keeps the base of its own line.
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> base_numbers;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string_view base = line_bases[i];
    std::size_t steps = 0;
    for (auto next = key_index.find(base); next != key_index.end() && steps <= keys.size();
         next = key_index.find(base), ++steps) {
      base = line_bases[next->second];
    }
    if (steps > keys.size()) base = line_bases[i];
    auto [number, added] = base_numbers.emplace(std::string(base), static_cast<std::uint32_t>(sieve.bases_.size()));
    if (added) sieve.bases_.emplace_back(base);
    const std::int32_t small = small_code_point(keys[i]);
    if (small >= 0) {
      sieve.small_aliases_[static_cast<std::size_t>(small)] = number->second + 1;
    } else {
      sieve.other_aliases_.emplace(keys[i], number->second);
    }
  }

  sieve.build_small_forms();

  // The words, in the form a segment is compared in (ignored characters
  // inside a listed word would never match otherwise).
  Scratch& s = scratch();
  for_each_line(word_source, [&](std::size_t, std::string_view line) {
    const std::string_view word = trim_unicode(line);
    if (word.empty()) return true;
    sieve.normalise(word, s, std::numeric_limits<std::size_t>::max());
    if (s.form.empty()) return true;
    sieve.words_.insert(s.form);
    return true;
  });
  return sieve;
}

const std::string* WordSieve::alias_of(std::string_view cluster) const {
  const std::int32_t small = small_code_point(cluster);
  if (small >= 0) {
    const std::uint32_t number = small_aliases_[static_cast<std::size_t>(small)];
    return number == 0 ? nullptr : &bases_[number - 1];
  }
  if (other_aliases_.empty()) return nullptr;
  const auto found = other_aliases_.find(cluster);
  return found == other_aliases_.end() ? nullptr : &bases_[found->second];
}

void WordSieve::build_small_forms() {
  // Whether a grapheme cluster boundary falls on both sides of `text` between
  // two Latin letters: then it joins no neighbour among the code points
  // below U+0800 (the rules that join other pairs there concern carriage
  // returns, which are left out, or characters from U+0800 up).
  const auto stands_alone = [](const std::string& text) {
    const std::string framed = "a" + text + "a";
    return grapheme_end(framed, 0) == 1 && grapheme_end(framed, 1) == 1 + text.size();
  };
  const auto small_only = [](const std::string& text) {
    for (const char c : text) {
      if (c == '\r' || static_cast<unsigned char>(c) >= 0xE0) return false;
    }
    return true;
  };
  for (std::uint32_t c = 0; c < small_forms_.size(); ++c) {
    if (c == '\r') continue;
    std::string text;
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    if (!stands_alone(text)) continue;
    const std::string* base = alias_of(text);
    std::string lowered = lower(text);
    if (base == nullptr && lowered != text) base = alias_of(lowered);
    const std::string& part = base != nullptr ? *base : text;
    // A capital sigma lower-cases by its neighbours: only the general steps see them.
    if (part.find("\xCE\xA3") != std::string::npos) continue;
    std::string form = lower(part);
    if (!small_only(form) || !stands_alone(form) || grapheme_end(form, 0) != form.size()) continue;
    if (is_ignored(form)) form.clear();
    SmallForm& entry = small_forms_[c];
    if (form.size() > entry.bytes.size()) continue;
    std::memcpy(entry.bytes.data(), form.data(), form.size());
    entry.size = static_cast<std::uint8_t>(form.size());
    entry.direct = true;
  }
}

std::optional<bool> WordSieve::normalise_direct(std::string_view segment, Scratch& s, std::size_t limit) const {
  // Written in place, four bytes at a time (room for the largest form of
  // every code point), the limit checked once per code point.
  s.form.resize(segment.size() * 4 + 4);
  char* out = s.form.data();
  std::size_t size = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(segment.data());
  for (std::size_t i = 0; i < segment.size();) {
    std::uint32_t c = b[i];
    if (c < 0x80) {
      i += 1;
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < segment.size() && (b[i + 1] & 0xC0) == 0x80) {
      c = ((c & 0x1F) << 6) | (b[i + 1] & 0x3F);
      i += 2;
    } else {
      return std::nullopt;
    }
    const SmallForm form = small_forms_[c];
    if (!form.direct) return std::nullopt;
    std::memcpy(out + size, form.bytes.data(), form.bytes.size());
    size += form.size;
    if (size > limit) return false;
  }
  s.form.resize(size);
  return true;
}

bool WordSieve::normalise(std::string_view segment, Scratch& s, std::size_t limit) const {
  if (const std::optional<bool> direct = normalise_direct(segment, s, limit)) return *direct;
  // Look-alikes become their bases; a capital whose small letter is a
  // look-alike counts as that small letter.
  s.mapped.clear();
  for (std::size_t pos = 0; pos < segment.size();) {
    const std::size_t end = grapheme_end(segment, pos);
    const std::string_view cluster = segment.substr(pos, end - pos);
    pos = end;
    const std::string* base = alias_of(cluster);
    if (base == nullptr) {
      s.lowered.clear();
      append_lower_unicode(s.lowered, cluster);
      if (s.lowered != cluster) base = alias_of(s.lowered);
    }
    if (base != nullptr) {
      s.mapped += *base;
    } else {
      s.mapped += cluster;
    }
  }
  s.lowered.clear();
  append_lower_unicode(s.lowered, s.mapped);
  s.form.clear();
  for (std::size_t pos = 0; pos < s.lowered.size();) {
    const std::size_t end = grapheme_end(s.lowered, pos);
    const std::string_view cluster = std::string_view(s.lowered).substr(pos, end - pos);
    pos = end;
    if (is_ignored(cluster)) continue;
    s.form += cluster;
    if (s.form.size() > limit) return false;
  }
  return true;
}

void WordSieve::append_masked(std::string& out, std::string_view segment, Scratch& s) const {
  // A form longer than every listed word cannot be one: such a segment,
  // however it was padded, needs no lookup.
  if (!normalise(segment, s, words_.longest()) || s.form.empty() || !words_.contains(s.form)) {
    out += segment;
    return;
  }
  out.append(count_graphemes(s.form), '*');
}

std::string WordSieve::mask_segment(std::string_view segment) const {
  std::string out;
  append_masked(out, segment, scratch());
  return out;
}

std::string WordSieve::normalised(std::string_view segment) const {
  Scratch& s = scratch();
  normalise(segment, s, std::numeric_limits<std::size_t>::max());
  return s.form;
}

std::string WordSieve::filter(std::string_view text) const {
  std::string out;
  // The boundary iterator counts in 32-bit offsets; no caller accepts a text
  // anywhere near that long, and one that is comes back as it is.
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    out.assign(text);
    return out;
  }
  out.reserve(text.size());
  Scratch& s = scratch();
  to_utf16(text, s);
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(s.words, s.utf16.data(), static_cast<std::int32_t>(s.utf16.size()), &status);
  if (U_FAILURE(status)) panic(fmt::format("The word-boundary iterator cannot take a text: {}", u_errorName(status)));
  std::size_t start = 0;
  ubrk_first(s.words);
  for (std::int32_t unit = ubrk_next(s.words); unit != UBRK_DONE; unit = ubrk_next(s.words)) {
    const std::size_t end = s.utf8_offsets[static_cast<std::size_t>(unit)];
    append_masked(out, text.substr(start, end - start), s);
    start = end;
  }
  return out;
}

}  // namespace velmoran::wordsieve
