#include "utils/text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmoran {
namespace text_cases {

TEST(GameModeStoragePrefix, SeparatesModesFiveAndSix) {
  struct Case {
    std::uint32_t mode;
    const char* expected;
  };
  const Case cases[] = {
      {5, "vizedivizi_inventory"},
      {6, "mode036_inventory"},
      {0, "inventory"},
      {4, "inventory"},
      {7, "inventory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_mode_storage_prefix("inventory", c.mode), c.expected) << "mode " << c.mode;
  }
}

TEST(ToLowerUnicode, FullLowerCasing) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"HeLLo 123", "hello 123"},
      {"ÄÖÜ ÉÈ", "äöü éè"},
      {"ПРИВЕТ", "привет"},
      {"İ", "i\u0307"},              // one character lowers to two
      {"ΟΔΟΣ", "οδος"},              // final sigma at the end of a word
      {"ΣΑΣ ΣΟΦΟΣ.", "σας σοφος."},   // medial, final and before punctuation
      {"Σ", "σ"},                    // alone: not final (nothing cased before)
      {"\xFF" "A", "\xEF\xBF\xBD" "a"},  // an invalid byte becomes U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(to_lower_unicode(c.text), c.expected) << c.text;
}

TEST(TrimUnicode, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_unicode("  bob\t\n"), "bob");
  EXPECT_EQ(trim_unicode("\u00A0\u3000bob b\u2003"), "bob b");
  EXPECT_EQ(trim_unicode(" \u2009 "), "");
  EXPECT_EQ(trim_unicode("bob"), "bob");
  EXPECT_EQ(trim_unicode("\u200Bbob"), "\u200Bbob");  // zero-width space is no white space
}

TEST(NameDistance, LowerCasesTrimsAndCountsCharacters) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t expected;
  };
  const Case cases[] = {
      {" Bob", "bob", 0},
      {"bob", "bobby", 2},
      {"bobby", "bob", 2},
      {"ÄRGER", "ärger", 0},      // case of non-ASCII letters only
      {"Ωmega", "ωMEGA", 0},
      {"kitten", "sitting", 3},
      {"żółw", "zolw", 3},        // characters, not bytes
      {"", "abc", 3},
      {"abc", "", 3},
      {"", "", 0},
      {"🐱cat", "🐶cat", 1},
      {"\u00A0Alice\u3000", "alice", 0},
      {"al ice", "alice", 1},      // inner white space counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_distance(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(LevenshteinDistance, IsCaseSensitiveOnItsOwn) {
  EXPECT_EQ(levenshtein_distance("Bob", "bob"), 1u);
  EXPECT_EQ(levenshtein_distance("flaw", "lawn"), 2u);
  EXPECT_EQ(levenshtein_distance("日本語", "日本"), 1u);
}

TEST(TruncateGraphemes, KeepsWholeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t n;
    std::string expected;
  };
  const std::string accented = "e\u0301";                                   // e + combining acute
  const std::string flag_de = "\U0001F1E9\U0001F1EA";                        // regional indicators D E
  const std::string flag_fr = "\U0001F1EB\U0001F1F7";
  const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467";  // ZWJ sequence
  const std::string thumbs = "\U0001F44D\U0001F3FD";                         // emoji + skin tone
  const std::string hangul = "\u1100\u1161\u11A8";                           // conjoining jamo L V T
  const Case cases[] = {
      {"accent kept, flag dropped", accented + "bc" + flag_de, 3, accented + "bc"},
      {"flag pair split between flags", flag_de + flag_fr, 1, flag_de},
      {"three regional indicators", flag_de + "\U0001F1EB", 1, flag_de},
      {"zwj family is one cluster", family + "x", 1, family},
      {"skin tone modifier", thumbs + thumbs, 1, thumbs},
      {"hangul jamo", hangul + "a", 1, hangul},
      {"crlf is one cluster", "\r\nab", 1, "\r\n"},
      {"several combining marks", "a\u0301\u0302\u0303b", 1, "a\u0301\u0302\u0303"},
      {"zero keeps nothing", "abc", 0, ""},
      {"shorter text unchanged", "ab", 5, "ab"},
      {"exactly n unchanged", accented + flag_de, 2, accented + flag_de},
      {"empty text", "", 3, ""},
      {"invalid byte is its own cluster", "\xFF" "ab", 1, "\xFF"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    truncate_graphemes(text, c.n);
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

TEST(CountGraphemes, CountsUserPerceivedCharacters) {
  EXPECT_EQ(count_graphemes(""), 0u);
  EXPECT_EQ(count_graphemes("e\u0301\U0001F1E9\U0001F1EA\U0001F469\u200D\U0001F467!"), 4u);
}

TEST(GraphemeEnd, StepsThroughTheClustersTruncationKeeps) {
  const std::string texts[] = {
      "e\u0301bc\U0001F1E9\U0001F1EA",                          // accent, letters, flag
      "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EB",       // two flags and a lone indicator
      "\U0001F469\u200D\U0001F469\u200D\U0001F467x",             // ZWJ family
      "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD",                // skin tones
      "\u1100\u1161\u11A8a\r\nab",                               // jamo, CR LF
      "\xFF" "a\xE2\x82" "b",                                    // invalid bytes
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Cluster k ends where truncation to k + 1 clusters cuts the text.
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < text.size(); ++k) {
      pos = grapheme_end(text, pos);
      std::string kept = text;
      truncate_graphemes(kept, k + 1);
      ASSERT_EQ(pos, kept.size()) << "cluster " << k;
    }
    EXPECT_EQ(grapheme_end(text, text.size()), text.size());
  }
}

TEST(AppendLowerUnicode, AppendsTheLowerCaseFormBehindWhatIsThere) {
  std::string out = "ΣΑ:";
  append_lower_unicode(out, "ΟΔΟΣ ПРИВЕТ");
  EXPECT_EQ(out, "ΣΑ:οδος привет");  // the final sigma looks at the appended text alone
}

TEST(RemoveLineSeparators, RemovesOnlyLineAndParagraphSeparatorsAndVerticalTabs) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"fu\u2028ck", "fuck"},
      {"\u2029a\vb\u2028", "ab"},
      {"\u2028\u2028", ""},
      {"line\nfeed\r\n\tstay", "line\nfeed\r\n\tstay"},
      {"\u2027\u202A\u20AC", "\u2027\u202A\u20AC"},  // neighbours of the separators stay
      {"\xE2\x80", "\xE2\x80"},                        // a cut-short sequence stays
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    remove_line_separators(text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(DebugText, QuotesAndEscapesWhatIsNotPrintable) {
  struct Case {
    std::string text;
    const char* quoted;
    const char* escaped;  // append_debug_escaped: no quotes, double quotes left as they are
  };
  const Case cases[] = {
      {"plain 'text' \xF0\x9F\x98\x80", "\"plain 'text' \xF0\x9F\x98\x80\"", "plain 'text' \xF0\x9F\x98\x80"},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\"", "a \"b\" \\\\c"},
      {std::string("\t\n\r\0", 4), "\"\\t\\n\\r\\0\"", "\\t\\n\\r\\0"},
      {"\x01\x7F\xC2\x85", "\"\\u{1}\\u{7f}\\u{85}\"", "\\u{1}\\u{7f}\\u{85}"},  // C0, DEL, C1
      {"a\u2028b\u2029c\u200B\u00A0", "\"a\\u{2028}b\\u{2029}c\\u{200b}\\u{a0}\"", "a\\u{2028}b\\u{2029}c\\u{200b}\\u{a0}"},
      {"\u0301e\u0301", "\"\\u{301}e\u0301\"", "\\u{301}e\u0301"},  // a combining mark only at the start
      {"\xEE\x80\x80", "\"\\u{e000}\"", "\\u{e000}"},                  // private use
      {"a\xFF" "b\xE2\x82", "\"a\\xffb\\xe2\\x82\"", "a\\xffb\\xe2\\x82"},  // invalid bytes
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},            // a real U+FFFD is printable
      {"", "\"\"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debug_text(c.text), c.quoted) << c.text;
    std::string out = "> ";
    append_debug_escaped(out, c.text);
    EXPECT_EQ(out, std::string("> ") + c.escaped) << c.text;
    EXPECT_EQ(optional_debug_text(c.text), std::string("Some(") + c.quoted + ")") << c.text;
  }
  EXPECT_EQ(optional_debug_text(std::nullopt), "None");
}

TEST(ParseNetworkMode, LowerCasesButDoesNotTrim) {
  struct Case {
    const char* text;
    bool ok;
    NetworkMode mode;
  };
  const Case cases[] = {
      {"host", true, NetworkMode::Host},   {"HOST", true, NetworkMode::Host},
      {"Relay", true, NetworkMode::Relay}, {"rElAy", true, NetworkMode::Relay},
      {" relay", false, {}},               {"relay ", false, {}},
      {"", false, {}},                     {"hosts", false, {}},
  };
  for (const Case& c : cases) {
    const Expected<NetworkMode> result = parse_network_mode(c.text);
    ASSERT_EQ(result.has_value(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(*result, c.mode) << c.text;
    } else {
      EXPECT_EQ(result.error(), "no match") << c.text;
    }
  }
}

}  // namespace text_cases
}  // namespace velmoran
