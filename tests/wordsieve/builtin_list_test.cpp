// The built-in tables: every listed word is found, alone and among other
// words, and the common disguises of the listed words are seen through.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "utils/text.h"
#include "wordsieve/sources.h"
#include "wordsieve/wordsieve.h"

namespace velmoran::wordsieve {
namespace builtin_cases {

std::vector<std::string> listed_words() {
  std::vector<std::string> words;
  std::string_view source = profanity_word_source();
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view word = trim_unicode(source.substr(0, end));
    if (!word.empty()) words.emplace_back(word);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
  }
  return words;
}

TEST(BuiltinWordList, EveryListedWordIsMaskedAloneAndInASentence) {
  const std::vector<std::string> words = listed_words();
  ASSERT_FALSE(words.empty());
  for (const std::string& word : words) {
    const std::string masked = filter_profanity(word);
    // A word the word boundaries split, or that normalises differently from
    // its list entry, would come back with letters in it.
    EXPECT_FALSE(masked.empty()) << word;
    EXPECT_EQ(masked.find_first_not_of('*'), std::string::npos) << word << " -> " << masked;
    EXPECT_EQ(filter_profanity("(" + word + "), ok"), "(" + masked + "), ok") << word;
  }
}

TEST(BuiltinWordList, SeesThroughDisguisesAndKeepsInnocentWords) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"FUCK this", "**** this"},
      {"f\xC3\xBC" "ck", "****"},  // u with diaeresis
      {"f_u_c_k", "****"},
      {"@sshole", "*******"},
      {"4sshole", "*******"},
      {"sh1t", "****"},
      {"бля, ну ты и сука!", "***, ну ты и ****!"},
      {"СуКа", "****"},
      {"x\xD1\x83\xD0\xB9", "***"},  // Latin x, Cyrillic у й
      {"XУЙ", "***"},
      {"пи3да", "*****"},
      {"ПИЗДЕЦ", "******"},
      {"рубля употреблять classic bass", "рубля употреблять classic bass"},
      {"с у к а", "с у к а"},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_profanity(c.text), c.expected) << c.text;
  EXPECT_EQ(mask_segment("$hit"), "****");
  EXPECT_EQ(mask_segment("shit-"), "****");
}

TEST(BuiltinWordList, InvisibleCharactersMarksAndCompatibilityFormsHideNoWord) {
  struct Case {
    const char* what;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"zero-width space", "fu\u200Bck", "****"},
      {"zero-width non-joiner", "fu\u200Cck", "****"},
      {"zero-width joiner", "fu\u200Dck", "****"},
      {"soft hyphen", "fu\u00ADck", "****"},
      {"word joiner", "fu\u2060ck", "****"},
      {"byte order mark", "\uFEFFfuck", "****"},
      {"one between every letter", "f\u200Bu\u200Bc\u200Bk you", "**** you"},
      {"bidirectional controls around the word", "\u202Dfuck\u202C", "****"},
      {"a left-to-right mark inside", "sh\u200Eit", "****"},
      {"a decomposed accent", "fu\u0308ck", "****"},
      {"stacked marks", "fu\u0301\u0323ck", "****"},
      {"full-width letters", "\uFF46\uFF55\uFF43\uFF4B", "****"},
      {"full-width capitals", "\uFF26\uFF35\uFF23\uFF2B off", "**** off"},
      {"Cyrillic with a decomposed short i", "x\u0443\u0438\u0306", "***"},
      {"Cyrillic with an invisible character", "\u0441\u0443\u200B\u043A\u0430", "****"},
      // The text shown keeps its bytes: the invisible characters and marks of
      // unmasked words stay, and so do those between words; one right after
      // a masked word is masked with it.
      {"unlisted words keep theirs", "he\u200Bllo wo\u0308rld", "he\u200Bllo wo\u0308rld"},
      {"between words they stay", "ok\u200B \u200Bfuck\u200B ok", "ok\u200B \u200B**** ok"},
      {"only invisible characters", "\u200B\u200D\uFEFF", "\u200B\u200D\uFEFF"},
      {"an invisible character first", "\u200Bhello fuck", "\u200Bhello ****"},
      {"a ligature is two letters", "\uFB01ne", "\uFB01ne"},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_profanity(c.text), c.expected) << c.what;
}

// One thread's working memory serves texts of every length, folded or not,
// in any order.
TEST(BuiltinWordList, TextsOfEveryLengthAndKindInTurnOnOneThread) {
  const std::string long_plain = std::string(3000, 'a') + " fuck";
  std::string padding;
  for (int i = 0; i < 700; ++i) padding += "o\u200B";
  const std::string long_folded = padding + " f\u200Bu\u0308ck";
  const std::string wide = "\uFF46\uFF55\uFF43\uFF4B " + std::string(200, 'b');
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(filter_profanity(long_plain) == std::string(3000, 'a') + " ****") << round;
    EXPECT_EQ(filter_profanity("fu\u200Bck"), "****");
    EXPECT_TRUE(filter_profanity(long_folded) == padding + " ****") << round;
    EXPECT_EQ(filter_profanity("ok"), "ok");
    EXPECT_TRUE(filter_profanity(wide) == "**** " + std::string(200, 'b')) << round;
  }
}

TEST(BuiltinWordList, ThreadsFilteringAtOnceGetTheSameResults) {
  const std::string text = "ну и хуйня, what the fuck, " + std::string(300, 'a');
  const std::string expected = "ну и *****, what the ****, " + std::string(300, 'a');
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) result = filter_profanity(text);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

}  // namespace builtin_cases
}  // namespace velmoran::wordsieve
