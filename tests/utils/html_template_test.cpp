#include "utils/html_template.h"
#include "utils/json_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velmoran {
namespace html_template_cases {

const TemplateValues kValues = {
    {"players", "P"}, {"counts", "C"}, {"a b", "AB"}, {"players ", "P+"}, {" ", "SPACE"}, {"x{{ y", "XY"},
    {"a {{ counts", "L"},
};

TEST(FillTemplate, MatchingRule) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"plain text", "<p>no placeholders</p>", "<p>no placeholders</p>"},
      {"one placeholder", "x{{ players }}y", "xPy"},
      {"only the spaced form is replaced", "{{ players }} {{players}}", "P {{players}}"},
      {"white space needed on both sides", "{{ players}} {{players }}", "{{ players}} {{players }}"},
      {"several placeholders", "{{ counts }}/{{ players }}", "C/P"},
      {"a name used twice", "{{ counts }}-{{ counts }}", "C-C"},
      {"name with inner space", "{{ a b }}", "AB"},
      {"tabs and line breaks", "{{\tplayers\n}}", "P"},
      {"unicode white space", "{{\u00A0players\u3000}}", "P"},
      {"extra leading space stays out of the name", "{{   players }}", "P"},
      {"extra trailing space belongs to the name", "{{ players  }}", "P+"},
      {"only white space inside", "{{   }}", "SPACE"},
      {"too little inside", "{{ }} {{  }}", "{{ }} {{  }}"},
      {"third opening brace stays", "{{{ players }}}", "{P}"},
      {"closing brace inside the name", "{{ pla}yers }}", "{{ pla}yers }}"},
      {"single closing brace", "{{ players }", "{{ players }"},
      {"opening braces inside the name", "{{ x{{ y }}", "XY"},
      {"leftmost opening wins", "{{ a {{ counts }}", "L"},
      {"empty template", "", ""},
  };
  for (const Case& c : cases) {
    const Expected<std::string> result = fill_template_text(c.text, kValues);
    ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(FillTemplate, MissingValueFails) {
  // The values of a page: only plain names.
  const TemplateValues page = {{"players", "P"}, {"counts", "C"}};
  struct Case {
    const char* text;
    const char* missing;
  };
  const Case cases[] = {
      {"ok {{ players }} {{ nobody }}", "\"nobody\""},
      // Two white-space characters before the braces: the name keeps one.
      {"{{ players  }}", "\"players \""},
      {"{{ counts\t\n}}", "\"counts\t\""},
      {"{{ Counts }}", "\"Counts\""},
  };
  for (const Case& c : cases) {
    const Expected<std::string> result = fill_template_text(c.text, page);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().rfind("Expected Result to be Ok", 0), 0u) << result.error();
    EXPECT_NE(result.error().find(c.missing), std::string::npos) << result.error();
  }
}

TEST(JsonForScriptBlock, EscapesWhatCouldEndTheBlockAndKeepsTheValue) {
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {R"([{"frame":{"data":{"net":1}},"timestamp":5}])", R"([{"frame":{"data":{"net":1}},"timestamp":5}])"},
      {R"({"</script><b>":1})", R"({"\u003c/script\u003e\u003cb\u003e":1})"},
      {R"({"<!--&amp;":-2})", R"({"\u003c!--\u0026amp;":-2})"},
      {"{\"a\u2028b\u2029c\":0}", R"({"a\u2028b\u2029c":0})"},
      // Other characters of the same lead bytes, and escapes already there, stay.
      {"{\"\u2027\u202A\u00E9\\\\<\":0}", "{\"\u2027\u202A\u00E9\\\\\\u003c\":0}"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string escaped = json_for_script_block(c.json);
    EXPECT_EQ(escaped, c.expected) << c.json;
    if (c.json.empty()) continue;
    // Still JSON, and the same value.
    const auto before = json::parse_json_tree(c.json, 8);
    const auto after = json::parse_json_tree(escaped, 8);
    ASSERT_TRUE(before.has_value() && after.has_value()) << escaped;
    ASSERT_EQ(before->kind, after->kind);
    const auto& a = before->kind == json::JsonValue::Kind::array ? before->array[0].object : before->object;
    const auto& b = after->kind == json::JsonValue::Kind::array ? after->array[0].object : after->object;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].first, b[i].first) << escaped;
  }
}

class TemplateFile : public ::testing::Test {
 protected:
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("velmoran_template_" + std::to_string(::getpid()) + ".html");

  void write(const std::string& text) {
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
  void TearDown() override { std::filesystem::remove(path_); }
};

TEST_F(TemplateFile, ReadsAndFillsTheFileOnEveryCall) {
  write("<b>{{ counts }}</b>\n{{ players }}");
  Expected<std::string> first = fill_template(path_.string(), kValues);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, "<b>C</b>\nP");

  write("changed {{ counts }}");
  Expected<std::string> second = fill_template(path_.string(), kValues);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, "changed C");
}

TEST_F(TemplateFile, UnreadableOrInvalidFileFails) {
  const Expected<std::string> missing = fill_template((path_.string() + ".absent"), kValues);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().rfind("Expected Result to be Ok", 0), 0u);

  write("bad \xC3( utf-8 {{ players }}");
  const Expected<std::string> invalid = fill_template(path_.string(), kValues);
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().rfind("Expected Result to be Ok", 0), 0u);
}

}  // namespace html_template_cases
}  // namespace velmoran
