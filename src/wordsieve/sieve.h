#pragma once
// The word filter's tables and its operations, built from an alias source
// and a word source: the built-in ones (sources.h), or a test's own.
//
// A segment's normalised form (the lookup form): first the text is folded,
// code point by code point: default-ignorable code points (zero-width
// characters and joiners, bidirectional controls, the soft hyphen) are
// dropped, every other one is decomposed, compatibility forms included
// (full-width letters, ligatures), and the marks of that decomposition
// (accents, combining marks) are dropped. Then every grapheme cluster that
// is a look-alike, or whose lower-case form is one, becomes its base letter;
// the text is lower-cased; the clusters of `kIgnoredCharacters` are dropped. A look-alike
// whose base is itself a look-alike stands for the end of that chain
// (4 -> Latin a -> Cyrillic а), so that look-alikes reach the letters the
// listed words are stored with. Listed words are stored in that same form.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/expected.h"
#include "utils/text_hash.h"
#include "wordsieve/word_set.h"

namespace velmoran::wordsieve {

// Left out of a normalised form wherever they stand. The ones that are also
// look-alikes (!, @, $) have become letters by then.
inline constexpr std::string_view kIgnoredCharacters = "!#@$%^&*()_-=~`'\"";

class WordSieve {
 public:
  // Alias source: lines split at line feeds and trimmed; the first cluster of
  // a line is its base, every further cluster (the blanks between the
  // look-alikes too) an alias of it unless an earlier line named that
  // cluster. Word source: one word a line, trimmed; empty lines are skipped.
  // Fails, naming the line, on an alias line without any character.
  static Expected<WordSieve> build(std::string_view alias_source, std::string_view word_source);

  // See wordsieve.h.
  std::string filter(std::string_view text) const;
  std::string mask_segment(std::string_view segment) const;

  // The normalised form of a segment.
  std::string normalised(std::string_view segment) const;
  // The normalised form of a whole text taken as one segment: what a
  // substring test of the text looks in.
  std::string lookup_form(std::string_view text) const;

  // Per-thread working buffers and the word-boundary iterator.
  struct Scratch;

 private:
  // The base a cluster stands for, or null.
  const std::string* alias_of(std::string_view cluster) const;
  // The normalised form of a folded segment into `scratch`; false once it
  // grows past `limit` bytes.
  bool normalise(std::string_view segment, Scratch& scratch, std::size_t limit) const;
  // The same through `small_forms_`; nothing when the segment holds a code
  // point that has no direct form there.
  std::optional<bool> normalise_direct(std::string_view segment, Scratch& scratch, std::size_t limit) const;
  // The segment, or its mask when the normalised form of `folded` (the
  // segment's folded form) is listed.
  void append_masked(std::string& out, std::string_view segment, std::string_view folded, Scratch& scratch) const;
  void build_small_forms();

  // Bases by number, each the end of its alias chain.
  std::vector<std::string> bases_;
  // Look-alikes of one code point below U+0800 (Latin, Greek, Cyrillic) by
  // code point: base number + 1, 0 for none. Every other look-alike is in
  // `other_aliases_`.
  std::array<std::uint32_t, 0x800> small_aliases_{};
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> other_aliases_;
  // What each code point below U+0800 adds to a normalised form (its base
  // lower-cased, or itself lower-cased; nothing for an ignored character),
  // for the code points with which joining these gives the same text as the
  // general steps: each is a grapheme cluster of its own beside any other
  // such code point, and so is what it adds.
  struct SmallForm {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    bool direct = false;
  };
  std::array<SmallForm, 0x800> small_forms_{};
  // A segment whose normalised form is longer than the longest word cannot
  // be listed and is not looked up.
  WordSet words_;
};

}  // namespace velmoran::wordsieve
