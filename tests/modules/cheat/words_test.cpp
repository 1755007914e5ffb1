// The shared text handling of the administrator commands: word splitting,
// role patterns, the strict number readers and the access code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "modules/cheat/access.h"
#include "modules/cheat/words.h"

namespace velmoran::modules::cheat {
namespace {

TEST(CollectWords, SplitsAtEveryBlankOnly) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> words;
  };
  const Case cases[] = {
      {"", {""}},
      {"kick bob", {"kick", "bob"}},
      {"kick  bob", {"kick", "", "bob"}},
      {" kick", {"", "kick"}},
      {"kick ", {"kick", ""}},
      {"kick\tbob", {"kick\tbob"}},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_words(c.text), c.words) << "'" << c.text << "'";
  EXPECT_EQ(collect_words("a.b..c", '.'), (std::vector<std::string_view>{"a", "b", "", "c"}));
}

TEST(WildcardMatch, StarAndQuestionMarkOnlyAreSpecial) {
  struct Case {
    std::string_view pattern, text;
    bool matches;
  };
  const Case cases[] = {
      {"kick*", "kick", true},      {"kick*", "kickall", true}, {"kick*", "Kick", false},
      {"give", "give", true},       {"give", "Give", false},    {"give", "gives", false},
      {"?ick", "kick", true},       {"?ick", "ick", false},     {"*", "", true},
      {"a*b*c", "aXbYbc", true},    {"a*b*c", "aXbY", false},   {"[ab]", "a", false},
      {"[ab]", "[ab]", true},       {"\\*", "\\x", true},       {"\\*", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

TEST(NumberReaders, AcceptWholeWordsOnly) {
  EXPECT_EQ(read_i32("+12"), 12);
  EXPECT_EQ(read_i32("-12"), -12);
  EXPECT_EQ(read_i32("2147483647"), 2147483647);
  for (const std::string_view bad : {"", "+", "12abc", "2147483648", "+-1", " 1", "1.5"}) {
    EXPECT_FALSE(read_i32(bad)) << bad;
  }
  EXPECT_EQ(read_u32("+12"), 12u);
  for (const std::string_view bad : {"-12", "12abc", "4294967296", "", "+"}) EXPECT_FALSE(read_u32(bad)) << bad;

  EXPECT_EQ(read_f64("1.9"), 1.9);
  EXPECT_EQ(read_f64("+2e1"), 20.0);
  EXPECT_EQ(read_f64("-.5"), -0.5);
  EXPECT_EQ(read_f64("INF"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_f64("-Infinity"), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(*read_f64("NaN")));
  EXPECT_EQ(read_f32("1e300"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_f64("0e-999"), 0.0);
  // Beyond a double's range either way: not a number the command can act on.
  for (const std::string_view bad : {"", "abc", "1.5x", "--1", "in", "0x10", "1e400", "-1e400", "1e-400", "-2e-400"}) {
    EXPECT_FALSE(read_f64(bad)) << bad;
    EXPECT_FALSE(read_f32(bad)) << bad;
  }
}

TEST(AnswerNumbers, MinutesTruncateSaturateAndNaNIsZero) {
  EXPECT_EQ(whole_minutes(1.9), 1);
  EXPECT_EQ(whole_minutes(-1.9), -1);
  EXPECT_EQ(whole_minutes(std::numeric_limits<double>::infinity()), 2147483647);
  EXPECT_EQ(whole_minutes(-1e20), -2147483647 - 1);
  EXPECT_EQ(whole_minutes(std::nan("")), 0);
  EXPECT_EQ(plain_number(120.0), "120");
  EXPECT_EQ(plain_number(114.0), "114");
  EXPECT_EQ(plain_number(1.5), "1.5");
  EXPECT_EQ(plain_number(1e21), "1000000000000000000000");
}

TEST(AdminCode, TwelveLowerCaseDigitsOfTheDigestWithTheSecret) {
  // MD5("maphashpepper") = 030e97f44a8464bf5b5b8385efc1c21d
  const std::string code = "030e97f44a84";
  EXPECT_TRUE(check_admin_code(code, "maphash", "pepper"));
  EXPECT_TRUE(check_admin_code(code + "anything", "maphash", "pepper"));
  EXPECT_FALSE(check_admin_code(code.substr(0, 11), "maphash", "pepper"));
  EXPECT_FALSE(check_admin_code("030E97F44A84", "maphash", "pepper"));
  EXPECT_FALSE(check_admin_code(code, "otherhash", "pepper"));
  EXPECT_FALSE(check_admin_code(code, "maphash", "")) << "an empty secret turns the code off";
  EXPECT_FALSE(check_admin_code(code + "\x80", "maphash", "pepper")) << "a 13th byte inside a character";
}

}  // namespace
}  // namespace velmoran::modules::cheat
