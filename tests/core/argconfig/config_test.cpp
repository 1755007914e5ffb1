#include "core/argconfig/config.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/argconfig/config_json.h"

namespace velmoran {
namespace config_cases {

Config make(std::string_view json) {
  auto config = Config::from_json_text(json, "fixture.json");
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error());
  return config ? *config : Config{};
}

const Config& values() {
  static const Config config = make(R"({
    "v": {
      "text": "abc", "num_text": "42", "neg_text": "-7", "plus_text": "+5", "float_text": "2.5",
      "space_text": " 5", "yes": "Yes", "on": "ON", "one": "1", "no": "no", "off": "off", "zero": "0",
      "int": 7, "zero_int": 0, "neg": -3, "float": 1.5, "zero_float": 0.0, "t": true, "f": false,
      "nil": null, "list": [1, 2, 3], "table": {"b": 1, "a": 2}, "big": 18446744073709551615,
      "half_up": 2.5, "below_half": 2.4, "half_down": -2.5, "huge_float": 1e300,
      "ten_float": 10.0, "neg_fraction": -0.4, "beyond_u64": 18446744073709551616.0
    }
  })");
  return config;
}

TEST(ConfigReadTest, ConversionsThatSucceed) {
  const Config& c = values();
  EXPECT_EQ(*c.get_string("v.text"), "abc");
  EXPECT_EQ(*c.get_int("v.num_text"), 42);
  EXPECT_EQ(*c.get_int("v.neg_text"), -7);
  EXPECT_EQ(*c.get_int("v.plus_text"), 5);
  EXPECT_EQ(*c.get_uint("v.num_text"), 42u);
  EXPECT_EQ(*c.get_uint("v.big"), 18446744073709551615ull);
  EXPECT_DOUBLE_EQ(*c.get_f64("v.float_text"), 2.5);
  EXPECT_DOUBLE_EQ(*c.get_f64("v.int"), 7.0);
  EXPECT_FLOAT_EQ(*c.get_f32("v.float"), 1.5f);
  EXPECT_EQ(*c.get_int("v.int"), 7);
  // Fractional numbers read as integers round to the nearest, halves away from zero.
  const std::pair<const char*, std::int64_t> rounded[] = {
      {"v.float", 2}, {"v.half_up", 3}, {"v.below_half", 2}, {"v.half_down", -3}, {"v.zero_float", 0}};
  for (const auto& [key, expected] : rounded) {
    SCOPED_TRACE(key);
    auto value = c.get_int(key);
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(*value, expected);
  }
  // Unsigned reads round the same way.
  const std::pair<const char*, std::uint64_t> rounded_unsigned[] = {
      {"v.float", 2}, {"v.half_up", 3}, {"v.below_half", 2}, {"v.zero_float", 0}, {"v.ten_float", 10}};
  for (const auto& [key, expected] : rounded_unsigned) {
    SCOPED_TRACE(key);
    auto value = c.get_uint(key);
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(*value, expected);
  }

  const std::pair<const char*, bool> bools[] = {
      {"v.yes", true}, {"v.on", true},     {"v.one", true},      {"v.no", false},
      {"v.off", false}, {"v.zero", false}, {"v.int", true},      {"v.zero_int", false},
      {"v.neg", true},  {"v.float", true}, {"v.zero_float", false}, {"v.t", true}, {"v.f", false}};
  for (const auto& [key, expected] : bools) {
    SCOPED_TRACE(key);
    auto value = c.get_bool(key);
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(*value, expected);
  }
  // Keys are lower-cased before the lookup.
  EXPECT_EQ(*c.get_int("V.INT"), 7);
  EXPECT_EQ(*c.get_table_keys("v.table"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*c.get_array_size("v.list"), 3u);
}

struct ErrorCase {
  const char* name;
  std::function<std::string()> read;
  std::string error;
};

template <class T>
std::string error_of(const Expected<T>& value) {
  return value ? std::string("<no error>") : value.error();
}

TEST(ConfigReadTest, ConversionErrorsNameTheKindKeyAndOrigin) {
  const Config& c = values();
  const ErrorCase cases[] = {
      {"missing key", [&] { return error_of(c.get_int("v.missing")); }, "configuration property \"v.missing\" not found"},
      {"missing under a non-table", [&] { return error_of(c.get_int("v.int.x")); },
       "configuration property \"v.int.x\" not found"},
      {"text that is no number", [&] { return error_of(c.get_int("v.text")); },
       "invalid type: string \"abc\", expected an integer for key `v.text` in fixture.json"},
      {"text with a space", [&] { return error_of(c.get_int("v.space_text")); },
       "invalid type: string \" 5\", expected an integer for key `v.space_text` in fixture.json"},
      {"float beyond the integer range", [&] { return error_of(c.get_int("v.huge_float")); },
       "invalid type: floating point `1e+300`, expected an integer for key `v.huge_float` in fixture.json"},
      {"boolean is no integer", [&] { return error_of(c.get_int("v.t")); },
       "invalid type: boolean `true`, expected an integer for key `v.t` in fixture.json"},
      {"negative is no unsigned", [&] { return error_of(c.get_uint("v.neg")); },
       "invalid type: integer `-3`, expected an unsigned integer for key `v.neg` in fixture.json"},
      {"negative fraction is no unsigned", [&] { return error_of(c.get_uint("v.half_down")); },
       "invalid type: floating point `-2.5`, expected an unsigned integer for key `v.half_down` in fixture.json"},
      {"negative fraction above -0.5 is no unsigned", [&] { return error_of(c.get_uint("v.neg_fraction")); },
       "invalid type: floating point `-0.4`, expected an unsigned integer for key `v.neg_fraction` in fixture.json"},
      {"float beyond the unsigned range", [&] { return error_of(c.get_uint("v.beyond_u64")); },
       "invalid type: floating point `1.8446744073709552e+19`, expected an unsigned integer for key `v.beyond_u64` in "
       "fixture.json"},
      {"number is no text", [&] { return error_of(c.get_string("v.int")); },
       "invalid type: integer `7`, expected a string for key `v.int` in fixture.json"},
      {"table is no text", [&] { return error_of(c.get_string("v.table")); },
       "invalid type: map, expected a string for key `v.table` in fixture.json"},
      {"word is no boolean", [&] { return error_of(c.get_bool("v.text")); },
       "invalid type: string \"abc\", expected a boolean for key `v.text` in fixture.json"},
      {"float beyond 32 bits", [&] { return error_of(c.get_f32("v.huge_float")); },
       "invalid type: floating point `1e+300`, expected a floating point number that fits 32 bits for key "
       "`v.huge_float` in fixture.json"},
      {"boolean is no float", [&] { return error_of(c.get_f64("v.t")); },
       "invalid type: boolean `true`, expected a floating point number for key `v.t` in fixture.json"},
      {"null is no integer", [&] { return error_of(c.get_int("v.nil")); },
       "invalid type: unit value, expected an integer for key `v.nil` in fixture.json"},
      {"array is no table", [&] { return error_of(c.get_table_keys("v.list")); },
       "invalid type: sequence, expected a map for key `v.list` in fixture.json"},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.read(), e.error);
  }
}

TEST(ConfigReadTest, FallbackReadsTakeTheFallbackSilently) {
  const Config& c = values();
  EXPECT_EQ(c.int_or("v.text", 9), 9);
  EXPECT_EQ(c.int_or("v.missing", 9), 9);
  EXPECT_EQ(c.int_or("v.num_text", 9), 42);
  EXPECT_EQ(c.string_or("v.int", "x"), "x");
  EXPECT_FLOAT_EQ(c.f32_or("v.text", 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(c.f32_or("v.huge_float", 0.25f), 0.25f);
  EXPECT_TRUE(c.bool_or("v.text", true));
  EXPECT_TRUE(c.bool_or("v.one", false));
}

TEST(ConfigReadTest, NodesExposeTablesAsJson) {
  const Config& c = values();
  const ConfigNode* table = c.node("v.table");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->is_table());
  EXPECT_EQ(table->value, nlohmann::json::parse(R"({"a": 2, "b": 1})"));
  EXPECT_EQ(table->origin(), "fixture.json");
  ASSERT_NE(table->child("a"), nullptr);
  EXPECT_EQ(table->child("a")->kind(), ConfigNode::Kind::integer);
  EXPECT_TRUE(c.root()->value.contains("v"));
}

TEST(ConfigReadTest, InvalidJsonTextIsAnError) {
  EXPECT_FALSE(Config::from_json_text("{\"a\": ", "broken").has_value());
  EXPECT_FALSE(Config::from_json_text("[1, 2]", "array").has_value());
  // The JSON library reports a number beyond the double range as an error of
  // another kind than a syntax error; it must still come back as an error text.
  for (const char* text : {"{\"a\": 1e400}", "{\"a\": [-1e999]}"}) {
    const auto huge = Config::from_json_text(text, "huge");
    ASSERT_FALSE(huge.has_value()) << text;
    EXPECT_NE(huge.error().find("number overflow"), std::string::npos) << huge.error();
    EXPECT_NE(huge.error().find("in huge"), std::string::npos) << huge.error();
  }
}

}  // namespace config_cases
}  // namespace velmoran
