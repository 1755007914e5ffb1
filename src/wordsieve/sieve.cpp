#include "wordsieve/sieve.h"

#include <fmt/format.h>
#include <unicode/ubrk.h>
#include <unicode/utypes.h>
#include <utf8proc.h>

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
  // The text's folded form (see fold_code_point) in UTF-8 and in UTF-16, and
  // for each UTF-16 unit: where its folded character starts in `folded` and
  // where the text's character it came from starts (the first unit a
  // character gives is the first with that offset); each list has one more
  // entry, for the end. The buffers are longer than what they hold:
  // `folded_bytes` of `folded`, `folded_units` of `utf16`, one more of each
  // list.
  std::string folded;
  std::u16string utf16;
  std::vector<std::uint32_t> folded_offsets;
  std::vector<std::uint32_t> text_offsets;
  std::size_t folded_bytes = 0;
  std::size_t folded_units = 0;
  std::string segment_folded;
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

// The next character of `text` from `i`: its code point and its length in
// bytes. An invalid byte is one U+FFFD, as utils/text.h reads it.
std::uint32_t next_code_point(const unsigned char* b, std::size_t n, std::size_t i, std::size_t& length) {
  std::uint32_t c = b[i];
  length = 1;
  if (c < 0x80) return c;
  const auto continuation = [&](std::size_t k) { return i + k < n && (b[i + k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF && continuation(1)) {
    length = 2;
    return ((c & 0x1F) << 6) | (b[i + 1] & 0x3F);
  }
  if (c >= 0xE0 && c <= 0xEF && continuation(1) && continuation(2)) {
    c = ((c & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    length = 3;
    return c;
  }
  if (c >= 0xF0 && c <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
    c = ((c & 0x07) << 18) | ((b[i + 1] & 0x3F) << 12) | ((b[i + 2] & 0x3F) << 6) | (b[i + 3] & 0x3F);
    if (c < 0x10000 || c > 0x10FFFF) return 0xFFFD;
    length = 4;
    return c;
  }
  return 0xFFFD;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The first step of the lookup form, one code point at a time: a
// default-ignorable code point (zero-width characters, joiners, the
// bidirectional controls, the soft hyphen, variation selectors) gives
// nothing; any other is decomposed, compatibility forms included (full-width
// and circled letters, ligatures, superscripts), and the marks of the
// decomposition (accents and other combining marks) are left out. Writes at
// most `room` code points and gives how many there are (more than `room`
// when they did not fit).
constexpr utf8proc_option_t kFoldOptions =
    static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_IGNORE | UTF8PROC_STRIPMARK);
std::size_t fold_code_point(std::uint32_t c, utf8proc_int32_t* out, std::size_t room) {
  int boundclass = UTF8PROC_BOUNDCLASS_START;
  const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), out,
                                                     static_cast<utf8proc_ssize_t>(room), kFoldOptions, &boundclass);
  if (n < 0) {  // not a code point utf8proc knows: kept as it is
    out[0] = static_cast<utf8proc_int32_t>(c);
    return 1;
  }
  return static_cast<std::size_t>(n);
}

// The folded forms of the code points below U+0800, looked up instead of
// decomposed: those are most of the letters of chat texts.
struct SmallFolds {
  struct Entry {
    std::array<char, 11> bytes{};
    std::uint8_t size = 0;
  };
  std::array<Entry, 0x800> entries{};
  std::array<bool, 0x800> identity{};

  SmallFolds() {
    std::array<utf8proc_int32_t, 8> parts{};
    for (std::uint32_t c = 0; c < entries.size(); ++c) {
      const std::size_t n = fold_code_point(c, parts.data(), parts.size());
      std::string text;
      for (std::size_t k = 0; k < n && k < parts.size(); ++k) append_utf8(text, static_cast<std::uint32_t>(parts[k]));
      // Every such form is short; one that is not would be cut, so it is
      // checked rather than assumed.
      if (n > parts.size() || text.size() > entries[c].bytes.size()) panic("A short folded form does not fit its table");
      std::memcpy(entries[c].bytes.data(), text.data(), text.size());
      entries[c].size = static_cast<std::uint8_t>(text.size());
      identity[c] = n == 1 && static_cast<std::uint32_t>(parts[0]) == c;
    }
  }
};

const SmallFolds& small_folds() {
  static const SmallFolds folds;
  return folds;
}

// Folds `text`, handing each folded code point on with the offset of the
// text's character that gave it: each(text_offset, first_of_that_character,
// code_point).
template <class Each>
void fold_text(std::string_view text, Each&& each) {
  const SmallFolds& small = small_folds();
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::array<utf8proc_int32_t, 32> parts{};
  for (std::size_t i = 0; i < n;) {
    std::size_t length = 1;
    const std::uint32_t c = next_code_point(b, n, i, length);
    if (c < 0x800) {
      if (small.identity[c]) {
        each(i, true, c);
      } else {
        const SmallFolds::Entry& entry = small.entries[c];
        const auto* e = reinterpret_cast<const unsigned char*>(entry.bytes.data());
        bool first = true;
        for (std::size_t k = 0; k < entry.size;) {
          std::size_t part_length = 1;
          each(i, std::exchange(first, false), next_code_point(e, entry.size, k, part_length));
          k += part_length;
        }
      }
    } else {
      const std::size_t count = fold_code_point(c, parts.data(), parts.size());
      if (count > parts.size()) {
        // No decomposition is this long; should one be, the character stays whole.
        each(i, true, c);
      } else {
        for (std::size_t k = 0; k < count; ++k) each(i, k == 0, static_cast<std::uint32_t>(parts[k]));
      }
    }
    i += length;
  }
}

// Whether folding changes anything in `text`: most texts are their own
// folded form, and those skip the folded copy.
bool needs_folding(std::string_view text) {
  const SmallFolds& small = small_folds();
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::array<utf8proc_int32_t, 32> parts{};
  for (std::size_t i = 0; i < n;) {
    std::size_t length = 1;
    const std::uint32_t c = next_code_point(b, n, i, length);
    i += length;
    if (c < 0x800) {
      if (!small.identity[c]) return true;
      continue;
    }
    const std::size_t count = fold_code_point(c, parts.data(), parts.size());
    if (count != 1 || static_cast<std::uint32_t>(parts[0]) != c) return true;
  }
  return false;
}

// The folded form of a whole text, in UTF-8 alone.
void fold_into(std::string_view text, std::string& out) {
  out.clear();
  fold_text(text, [&](std::size_t, bool, std::uint32_t c) { append_utf8(out, c); });
}

// The folded form of `text` in UTF-8 and UTF-16 with the offsets of each
// UTF-16 unit (see Scratch), written by index. A character that is its own
// folded form (most are) adds at most its own bytes to `folded` and at most
// as many units as it has bytes, so room for the rest of the text's bytes is
// room for such characters; a character that folds into others makes room
// for what it gives first.
void fold_for_boundaries(std::string_view text, WordSieve::Scratch& s) {
  const SmallFolds& small = small_folds();
  const std::size_t n = text.size();
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t bytes = 0;
  std::size_t units = 0;
  // Room for `more` bytes and units beyond those written, and the end entry.
  const auto make_room = [&](std::size_t more) {
    if (s.folded.size() < bytes + more) s.folded.resize(std::max(bytes + more, 2 * s.folded.size()));
    const std::size_t count = units + more + 1;
    if (s.utf16.size() < count) s.utf16.resize(std::max(count, 2 * s.utf16.size()));
    if (s.folded_offsets.size() < count) s.folded_offsets.resize(s.utf16.size());
    if (s.text_offsets.size() < count) s.text_offsets.resize(s.utf16.size());
  };
  const auto unit = [&](char16_t u, std::size_t folded_at, std::size_t text_at) {
    s.utf16[units] = u;
    s.folded_offsets[units] = static_cast<std::uint32_t>(folded_at);
    s.text_offsets[units] = static_cast<std::uint32_t>(text_at);
    ++units;
  };
  const auto units_of = [&](std::uint32_t c, std::size_t folded_at, std::size_t text_at) {
    if (c >= 0x10000) {
      unit(static_cast<char16_t>(0xD7C0 + (c >> 10)), folded_at, text_at);
      unit(static_cast<char16_t>(0xDC00 | (c & 0x3FF)), folded_at, text_at);
    } else {
      unit(static_cast<char16_t>(c), folded_at, text_at);
    }
  };
  std::array<utf8proc_int32_t, 32> parts{};
  make_room(n);
  for (std::size_t i = 0; i < n;) {
    std::size_t length = 1;
    const std::uint32_t c = next_code_point(b, n, i, length);
    const char* expansion = nullptr;  // the folded form in UTF-8, when short
    std::size_t expansion_size = 0;
    std::size_t count = 1;
    bool identity = false;
    if (c < 0x800) {
      identity = small.identity[c];
      expansion = small.entries[c].bytes.data();
      expansion_size = small.entries[c].size;
    } else {
      count = fold_code_point(c, parts.data(), parts.size());
      // No decomposition is this long; should one be, the character stays whole.
      identity = count > parts.size() || (count == 1 && static_cast<std::uint32_t>(parts[0]) == c);
    }
    if (identity) {
      // Its own bytes (an invalid byte too, read as U+FFFD for the units).
      char* out = s.folded.data() + bytes;
      for (std::size_t k = 0; k < length; ++k) out[k] = static_cast<char>(b[i + k]);
      units_of(c, bytes, i);
      bytes += length;
    } else if (expansion != nullptr) {
      make_room(expansion_size + (n - i));
      const auto* e = reinterpret_cast<const unsigned char*>(expansion);
      for (std::size_t k = 0; k < expansion_size;) {
        std::size_t part_length = 1;
        const std::uint32_t part = next_code_point(e, expansion_size, k, part_length);
        std::memcpy(s.folded.data() + bytes, e + k, part_length);
        units_of(part, bytes, i);
        bytes += part_length;
        k += part_length;
      }
    } else {
      make_room(4 * count + (n - i));
      for (std::size_t k = 0; k < count; ++k) {
        const auto part = static_cast<std::uint32_t>(parts[k]);
        std::array<char, 4> buffer{};
        std::size_t size = 0;
        if (part < 0x80) {
          buffer[size++] = static_cast<char>(part);
        } else if (part < 0x800) {
          buffer[size++] = static_cast<char>(0xC0 | (part >> 6));
          buffer[size++] = static_cast<char>(0x80 | (part & 0x3F));
        } else if (part < 0x10000) {
          buffer[size++] = static_cast<char>(0xE0 | (part >> 12));
          buffer[size++] = static_cast<char>(0x80 | ((part >> 6) & 0x3F));
          buffer[size++] = static_cast<char>(0x80 | (part & 0x3F));
        } else {
          buffer[size++] = static_cast<char>(0xF0 | (part >> 18));
          buffer[size++] = static_cast<char>(0x80 | ((part >> 12) & 0x3F));
          buffer[size++] = static_cast<char>(0x80 | ((part >> 6) & 0x3F));
          buffer[size++] = static_cast<char>(0x80 | (part & 0x3F));
        }
        std::memcpy(s.folded.data() + bytes, buffer.data(), size);
        units_of(part, bytes, i);
        bytes += size;
      }
    }
    i += length;
  }
  s.folded_offsets[units] = static_cast<std::uint32_t>(bytes);
  s.text_offsets[units] = static_cast<std::uint32_t>(n);
  s.folded_units = units;
  s.folded_bytes = bytes;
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
    fold_into(word, s.segment_folded);
    sieve.normalise(s.segment_folded, s, std::numeric_limits<std::size_t>::max());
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

void WordSieve::append_masked(std::string& out, std::string_view segment, std::string_view folded,
                              Scratch& scratch) const {
  // A form longer than every listed word cannot be one: such a segment,
  // however it was padded, needs no lookup.
  if (!normalise(folded, scratch, words_.longest()) || scratch.form.empty() || !words_.contains(scratch.form)) {
    out += segment;
    return;
  }
  out.append(count_graphemes(scratch.form), '*');
}

namespace {

// The folded form of `text`: the text itself when folding changes nothing,
// else its copy in `buffer`.
std::string_view folded_form(std::string_view text, std::string& buffer) {
  if (!needs_folding(text)) return text;
  fold_into(text, buffer);
  return buffer;
}

}  // namespace

std::string WordSieve::mask_segment(std::string_view segment) const {
  Scratch& s = scratch();
  std::string out;
  append_masked(out, segment, folded_form(segment, s.segment_folded), s);
  return out;
}

std::string WordSieve::normalised(std::string_view segment) const {
  Scratch& s = scratch();
  normalise(folded_form(segment, s.segment_folded), s, std::numeric_limits<std::size_t>::max());
  return s.form;
}

std::string WordSieve::filter(std::string_view text) const {
  std::string out;
  // The boundary iterator counts in 32-bit offsets; no caller accepts a text
  // anywhere near that long, and one that is comes back as it is.
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 32)) {
    out.assign(text);
    return out;
  }
  out.reserve(text.size());
  Scratch& s = scratch();
  // Word boundaries are looked for in the folded text, so that an invisible
  // character or a mark between two letters parts no word; each segment is
  // the run of the text's own characters that gave its folded part, and is
  // shown byte for byte unless it is masked. A boundary inside the folded
  // form of one character is no boundary in the text. A text that is its own
  // folded form is its own segments.
  fold_for_boundaries(text, s);
  if (s.folded_units == 0 || s.folded_units > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    out.assign(text);
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(s.words, s.utf16.data(), static_cast<std::int32_t>(s.folded_units), &status);
  if (U_FAILURE(status)) panic(fmt::format("The word-boundary iterator cannot take a text: {}", u_errorName(status)));
  // A segment runs from where the last one ended in the text (characters
  // that fold to nothing go with the segment before them, or the first).
  std::size_t start = 0;
  std::size_t text_start = 0;
  ubrk_first(s.words);
  for (std::int32_t next = ubrk_next(s.words); next != UBRK_DONE; next = ubrk_next(s.words)) {
    const auto end = static_cast<std::size_t>(next);
    // A boundary between two units of one character's folded form (its
    // units share its offset) is none in the text.
    if (end < s.folded_units && s.text_offsets[end] == s.text_offsets[end - 1]) continue;
    const std::size_t text_end = s.text_offsets[end];
    const std::size_t folded_start = s.folded_offsets[start];
    append_masked(out, text.substr(text_start, text_end - text_start),
                  std::string_view(s.folded).substr(folded_start, s.folded_offsets[end] - folded_start), s);
    start = end;
    text_start = text_end;
  }
  return out;
}

std::string WordSieve::lookup_form(std::string_view text) const {
  Scratch& s = scratch();
  normalise(folded_form(text, s.segment_folded), s, std::numeric_limits<std::size_t>::max());
  return s.form;
}

}  // namespace velmoran::wordsieve
