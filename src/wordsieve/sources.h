#pragma once
// The filter's two built-in texts, from which its tables are built on first
// use. Both are UTF-8 with CR LF line ends.
#include <string_view>

namespace velmoran::wordsieve {

// The letter aliases: one line per base letter, the base first, then the
// look-alikes that stand for it, all separated by blanks.
std::string_view letter_alias_source();

// The listed words, one a line; the last line is empty.
std::string_view profanity_word_source();

}  // namespace velmoran::wordsieve
