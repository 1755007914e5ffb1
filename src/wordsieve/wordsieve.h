#pragma once
// The one word filter for texts that players write and other players read
// (chat, team and navigation point names, sign plates, nicknames): listed
// profane words are masked with "*", also when written with look-alike
// letters (digits, accented and Greek letters, Latin letters for Cyrillic
// ones), in any letter case, with underscores and apostrophes inside the
// word, with invisible characters (zero-width, bidirectional controls, the
// soft hyphen) or combining marks among its letters, or in compatibility
// forms (full-width letters). Everything else in the text comes back byte
// for byte.
//
// The tables are built from the built-in sources on the first call (safe
// when several threads make it at once); a call never fails.
#include <string>
#include <string_view>

namespace velmoran::wordsieve {

// The text with every word segment (Unicode word boundaries) passed through
// `mask_segment`. Texts of any length are filtered.
std::string filter_profanity(std::string_view text);

// One word segment: a run of asterisks, one per character of its normalised
// form, when that form is a listed word; otherwise the segment unchanged.
std::string mask_segment(std::string_view segment);

// The filter's normalised form of a whole text: folded, look-alikes made
// their letters, lower-cased, the ignored signs dropped (see sieve.h). Two
// texts a reader takes for the same word have the same form, so a word is
// looked for in a text by looking for its form in the text's.
std::string lookup_form(std::string_view text);

}  // namespace velmoran::wordsieve
