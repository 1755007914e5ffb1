// The filter's steps over small tables of the tests' own: look-alikes and
// their chains, letter case, ignored characters, word boundaries, padding
// and text length.
#include "wordsieve/sieve.h"

#include <gtest/gtest.h>

#include <string>

namespace velmoran::wordsieve {
namespace sieve_cases {

// Latin lines first, then Cyrillic lines naming the Latin letter they look
// like, as in the built-in table: 4, @ and á reach Cyrillic а through Latin a.
constexpr std::string_view kAliases =
    "a 4 @ á Α \r\n"
    "i 1 | ! \r\n"
    "s 5 $ \r\n"
    "u ü \r\n"
    "k κ \r\n"
    "а 4 @ á Α a \r\n"
    "и ü u \r\n"
    "к κ k";
constexpr std::string_view kWords = "ass\r\nshit\r\nfuck\r\nсука\r\n\r\n";

const WordSieve& sieve() {
  static const WordSieve built = *WordSieve::build(kAliases, kWords);
  return built;
}

TEST(WordSieve, MasksListedWordsHoweverTheyAreWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "ass", "***"},
      {"upper case", "ASS", "***"},
      {"mixed case inside a sentence", "you Ass, really", "you ***, really"},
      {"accented look-alike", "\xC3\xA1ss", "***"},
      {"accented capital", "F\xC3\x9C" "CK", "****"},
      {"4 for a", "4ss", "***"},
      {"at sign for a", "@ss", "***"},
      {"Greek capital alpha", "\xCE\x91SS", "***"},
      {"1 for i", "sh1t", "****"},
      {"underscores inside", "s_h_i_t", "****"},
      {"apostrophe inside", "sh'it", "****"},
      {"Cyrillic", "сука", "****"},
      {"Cyrillic capitals", "СУКА", "****"},
      {"Cyrillic with Latin k and a", "суkа", "****"},
      {"Cyrillic with a Latin a at the end", "сукa", "****"},
      {"punctuation and blanks stay", "  shit, fuck!", "  ****, ****!"},
      {"embedded word kept", "shitty bass assess", "shitty bass assess"},
      {"unlisted text byte for byte", "Hello, w\xC3\xB6rld \xF0\x9F\x98\x80", "Hello, w\xC3\xB6rld \xF0\x9F\x98\x80"},
      {"after characters beyond the first plane", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80shit \xF0\x9F\x98\x80",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80**** \xF0\x9F\x98\x80"},
      {"around invalid bytes", "\xFF shit\xE2\x82 \xC3 ass", "\xFF ****\xE2\x82 \xC3 ***"},
      {"a lone hyphen", "-", "-"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sieve().filter(c.text), c.expected) << c.name;
  }
}

TEST(WordSieve, SymbolLookAlikesCountWithinASegmentButTheDollarEndsAWord) {
  // Word boundaries keep an at sign inside a word but put a dollar sign,
  // an exclamation point or a bar apart, so those only mask a segment that
  // holds them.
  EXPECT_EQ(sieve().mask_segment("$hit"), "****");
  EXPECT_EQ(sieve().mask_segment("sh!t"), "****");
  EXPECT_EQ(sieve().mask_segment("sh|t"), "****");
  EXPECT_EQ(sieve().mask_segment("a$$"), "***");
  EXPECT_EQ(sieve().filter("$hit a$$"), "$hit a$$");
  EXPECT_EQ(sieve().filter("@ss"), "***");
}

TEST(WordSieve, OneAsteriskPerCharacterOfTheNormalisedWord) {
  EXPECT_EQ(sieve().mask_segment("s__h__i__t"), "****");
  EXPECT_EQ(sieve().mask_segment("'shit'"), "****");
  EXPECT_EQ(sieve().mask_segment("--"), "--");  // nothing left once ignored characters are dropped
}

TEST(WordSieve, AWordPaddedFarPastItsLengthIsStillMasked) {
  const std::string padded = "s" + std::string(100, '_') + "h_i" + std::string(40, '_') + "t";
  EXPECT_EQ(sieve().filter(padded), "****");
  EXPECT_EQ(sieve().filter("x " + padded + " x"), "x **** x");
}

TEST(WordSieve, FiltersTextsOfEveryLength) {
  for (const std::size_t length : {256u, 257u, 512u, 4096u}) {
    const std::string tail = " " + std::string(length - 9, 'x');
    const std::string text = "shit" + tail + " ass";
    ASSERT_EQ(text.size(), length);
    EXPECT_EQ(sieve().filter(text), "****" + tail + " ***") << length << " bytes";
  }
}

TEST(WordSieve, LookAlikesFollowTheirChainAndTheFirstLineWins) {
  struct Case {
    const char* name;
    std::string_view aliases;
    std::string segment;
    std::string normalised;
  };
  const Case cases[] = {
      {"4 reaches Cyrillic a through Latin a", kAliases, "4", "а"},
      {"Latin a itself", kAliases, "a", "а"},
      {"a capital Latin A counts as its small letter", kAliases, "A", "а"},
      {"the first line naming a look-alike keeps it", "g 6 \r\nб 6", "6", "g"},
      {"blanks between look-alikes are look-alikes of the base", "a 4", " ", "a"},
      {"a cycle keeps each line's own base", "a b \r\nb a", "ab", "ba"},
      {"a capital whose small letter is a look-alike", "o \xCF\x83", "\xCE\xA3", "o"},
      {"a base that lower-cases by its neighbours", "\xCE\xA3 x", "axx", "a\xCF\x83\xCF\x82"},
  };
  for (const Case& c : cases) {
    const Expected<WordSieve> built = WordSieve::build(c.aliases, "");
    ASSERT_TRUE(built.has_value()) << c.name;
    EXPECT_EQ(built->normalised(c.segment), c.normalised) << c.name;
  }
}

TEST(WordSieve, AnAliasLineWithoutCharactersFailsTheBuild) {
  struct Case {
    std::string_view aliases;
    const char* error;
  };
  const Case cases[] = {
      {"a 4\r\n \r\nb 6", "letter alias line 2 holds no character"},
      {"a 4\r\n", "letter alias line 2 holds no character"},
      {"", "letter alias line 1 holds no character"},
  };
  for (const Case& c : cases) {
    const Expected<WordSieve> built = WordSieve::build(c.aliases, kWords);
    ASSERT_FALSE(built.has_value()) << c.aliases;
    EXPECT_EQ(built.error(), c.error);
  }
}

}  // namespace sieve_cases
}  // namespace velmoran::wordsieve
