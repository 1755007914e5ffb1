#include "wordsieve/sieve.h"

#include <fmt/format.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utypes.h>

#include <limits>
#include <utility>

#include "utils/panic.h"
#include "utils/text.h"

namespace velmoran::wordsieve {

// Word boundaries (Unicode Standard Annex #29) come from ICU: utf8proc,
// behind utils/text.h, gives grapheme clusters and case mappings but no word
// boundaries. Each thread keeps one iterator and one UTF-8 text wrapper and
// points them at every new text, so a warm filter allocates nothing but its
// result.
struct WordSieve::Scratch {
  UBreakIterator* words = nullptr;
  UText text = UTEXT_INITIALIZER;
  std::string mapped;
  std::string lowered;
  std::string form;

  Scratch() {
    UErrorCode status = U_ZERO_ERROR;
    words = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
    if (U_FAILURE(status)) panic(fmt::format("The word-boundary iterator cannot be opened: {}", u_errorName(status)));
  }
  ~Scratch() {
    ubrk_close(words);
    utext_close(&text);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

namespace {

WordSieve::Scratch& scratch() {
  thread_local WordSieve::Scratch s;
  return s;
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

bool is_plain_ascii(std::string_view text) {
  for (const char c : text) {
    // CR LF is one cluster; the general steps handle a carriage return.
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') return false;
  }
  return true;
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

  // What each ASCII byte contributes to a normalised form, and whether
  // joining those contributions is exact: each is its own lower-case form and
  // one grapheme cluster that joins no neighbour.
  sieve.ascii_forms_exact_ = true;
  for (std::size_t b = 0; b < sieve.ascii_forms_.size(); ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string lowered = lower(byte);
    const std::string* base = sieve.alias_of(byte);
    if (base == nullptr && lowered != byte) base = sieve.alias_of(lowered);
    std::string form = base != nullptr ? *base : lowered;
    if (lower(form) != form || grapheme_end(form, 0) != form.size()) sieve.ascii_forms_exact_ = false;
    sieve.ascii_forms_[b] = is_ignored(form) ? std::string() : std::move(form);
  }
  for (std::size_t a = 0; a < 128 && sieve.ascii_forms_exact_; ++a) {
    for (std::size_t b = 0; b < 128; ++b) {
      const std::string& x = sieve.ascii_forms_[a];
      if (a == '\r' || b == '\r' || x.empty() || sieve.ascii_forms_[b].empty()) continue;
      if (grapheme_end(x + sieve.ascii_forms_[b], 0) != x.size()) {
        sieve.ascii_forms_exact_ = false;
        break;
      }
    }
  }

  // The words, in the form a segment is compared in (ignored characters
  // inside a listed word would never match otherwise).
  Scratch& s = scratch();
  for_each_line(word_source, [&](std::size_t, std::string_view line) {
    const std::string_view word = trim_unicode(line);
    if (word.empty()) return true;
    sieve.normalise(word, s, std::numeric_limits<std::size_t>::max());
    if (s.form.empty()) return true;
    if (s.form.size() > sieve.longest_word_) sieve.longest_word_ = s.form.size();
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

bool WordSieve::normalise_ascii(std::string_view segment, Scratch& s, std::size_t limit) const {
  s.form.clear();
  for (const char c : segment) {
    s.form += ascii_forms_[static_cast<unsigned char>(c)];
    if (s.form.size() > limit) return false;
  }
  return true;
}

bool WordSieve::normalise(std::string_view segment, Scratch& s, std::size_t limit) const {
  if (ascii_forms_exact_ && is_plain_ascii(segment)) return normalise_ascii(segment, s, limit);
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
  if (!normalise(segment, s, longest_word_) || s.form.empty() || !words_.contains(s.form)) {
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
  UErrorCode status = U_ZERO_ERROR;
  utext_openUTF8(&s.text, text.data(), static_cast<std::int64_t>(text.size()), &status);
  ubrk_setUText(s.words, &s.text, &status);
  if (U_FAILURE(status)) panic(fmt::format("The word-boundary iterator cannot take a text: {}", u_errorName(status)));
  std::int32_t start = ubrk_first(s.words);
  for (std::int32_t end = ubrk_next(s.words); end != UBRK_DONE; start = end, end = ubrk_next(s.words)) {
    append_masked(out, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), s);
  }
  return out;
}

}  // namespace velmoran::wordsieve
