#include "utils/html_template.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velmoran {
namespace {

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
  const Expected<std::string> result = fill_template_text("ok {{ players }} {{ nobody }}", kValues);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().rfind("Expected Result to be Ok", 0), 0u) << result.error();
  EXPECT_NE(result.error().find("\"nobody\""), std::string::npos) << result.error();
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

}  // namespace
}  // namespace velmoran
