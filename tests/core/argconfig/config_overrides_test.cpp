#include "core/argconfig/config_overrides.h"

#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config_json.h"

namespace velmoran {
namespace config_overrides_cases {

// The server's settings a one-entity configuration starts from.
const Config& server_settings() {
  static const Config config = [] {
    auto parsed = Config::from_json_text(R"({
      "entities": {"wolf": {
        "health": {"start_health": 120, "regen": 1.5},
        "damage_receiver": {"types": ["damage"]},
        "speed": 3.0, "tame": true, "guid": 7
      }}
    })",
                                         "entities.json");
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : Config{};
  }();
  return config;
}

Config built(const ConfigOverrides& overrides) {
  auto config = overrides.build();
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error());
  return config ? *config : Config{};
}

// "root" holds the wolf's section, then the given texts override single settings.
Config wolf_with(std::initializer_list<std::pair<const char*, const char*>> texts) {
  ConfigOverrides overrides("the script's parameters");
  EXPECT_TRUE(overrides.set_table("root", server_settings().node("entities.wolf")).has_value());
  for (const auto& [path, text] : texts) EXPECT_TRUE(overrides.set_text(path, text).has_value()) << path;
  return built(overrides);
}

TEST(ConfigOverridesTest, ANestedOverrideReplacesOnlyThatSettingOfTheCopiedSection) {
  const Config c = wolf_with({{"root.health.start_health", "50"}});
  EXPECT_EQ(*c.get_int("root.health.start_health"), 50);
  EXPECT_DOUBLE_EQ(*c.get_f64("root.health.regen"), 1.5);
  EXPECT_DOUBLE_EQ(*c.get_f64("root.speed"), 3.0);
  EXPECT_EQ(*c.get_table_keys("root"), (std::vector<std::string>{"damage_receiver", "guid", "health", "speed", "tame"}));
  // What the override did not touch still names the settings file; what it set names the overrides.
  EXPECT_EQ(c.node("root.speed")->origin(), "entities.json");
  EXPECT_EQ(c.node("root.health.start_health")->origin(), "the script's parameters");
  // The table values seen by readers that walk whole tables are rebuilt too.
  EXPECT_EQ(c.node("root.health")->value, nlohmann::json::parse(R"({"start_health": "50", "regen": 1.5})"));
  // The server's settings are not changed by the copy.
  EXPECT_EQ(*server_settings().get_int("entities.wolf.health.start_health"), 120);
}

TEST(ConfigOverridesTest, TypedReadsTakePrintedForms) {
  const Config c = wolf_with({{"root.a", "50"},
                              {"root.b", "2.5"},
                              {"root.c", "3.0"},
                              {"root.d", "true"},
                              {"root.e", "-7"},
                              {"root.f", "1e20"},
                              {"root.g", "word"}});
  EXPECT_EQ(*c.get_int("root.a"), 50);
  EXPECT_FLOAT_EQ(*c.get_f32("root.a"), 50.0f);
  EXPECT_DOUBLE_EQ(*c.get_f64("root.b"), 2.5);
  EXPECT_EQ(*c.get_int("root.b"), 3);  // a fraction rounds as a number does
  EXPECT_EQ(*c.get_int("root.c"), 3);
  EXPECT_EQ(*c.get_uint("root.c"), 3u);
  EXPECT_TRUE(*c.get_bool("root.d"));
  EXPECT_EQ(*c.get_int("root.e"), -7);
  EXPECT_FALSE(c.get_uint("root.e").has_value());
  EXPECT_DOUBLE_EQ(*c.get_f64("root.f"), 1e20);
  // Numbers and booleans of the copied section read as text give their text.
  const std::pair<const char*, const char*> texts[] = {
      {"root.guid", "7"}, {"root.speed", "3.0"}, {"root.health.regen", "1.5"}, {"root.tame", "true"},
      {"root.g", "word"}};
  for (const auto& [key, text] : texts) {
    SCOPED_TRACE(key);
    auto value = c.get_string(key);
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(*value, text);
  }
  // A text that is no number still fails, naming the overrides as its source.
  EXPECT_EQ(c.get_f64("root.g").error(),
            "invalid type: string \"word\", expected a floating point number for key `root.g` in the script's "
            "parameters");
  EXPECT_FALSE(c.get_string("root.health").has_value());
}

TEST(ConfigOverridesTest, TheServersSettingsKeepThePlainConversions) {
  auto c = Config::from_json_text(R"({"a": "3.0", "n": 7})");
  ASSERT_TRUE(c.has_value());
  EXPECT_FALSE(c->get_int("a").has_value());
  EXPECT_FALSE(c->get_string("n").has_value());
}

TEST(ConfigOverridesTest, PathsThatDoNotParseFailAndSetNothing) {
  const char* bad[] = {"",     ".",      "a.",   ".a",  "a..b",  "a b",   "a[",    "a[]",
                       "a[x]", "a[-1]",  "a]",   "a[0", "a[0]b", "[0]",   "a.[0]", "a[99999999999999999999999]",
                       "a/b",  "a[ 0]"};
  for (const char* path : bad) {
    SCOPED_TRACE(path);
    ConfigOverrides overrides;
    const auto set = overrides.set_text(path, "1");
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), "\"" + std::string(path) + "\" is not a configuration path");
    EXPECT_EQ(built(overrides).root()->value, nlohmann::json::object());
  }
}

TEST(ConfigOverridesTest, PathsAreLowerCasedAndSubscriptsSetListElements) {
  ConfigOverrides overrides;
  ASSERT_TRUE(overrides.set_table("root", server_settings().node("entities.wolf")).has_value());
  ASSERT_TRUE(overrides.set_text("Root.Damage_Receiver.Types[1]", "power").has_value());
  ASSERT_TRUE(overrides.set_text("root.list[2]", "x").has_value());
  ASSERT_TRUE(overrides.set_text("root.grid[1][0].name-2", "y").has_value());
  const Config c = built(overrides);
  EXPECT_EQ(c.node("root.damage_receiver.types")->value, nlohmann::json::parse(R"(["damage", "power"])"));
  EXPECT_EQ(c.node("root.list")->value, nlohmann::json::parse(R"([null, null, "x"])"));
  EXPECT_EQ(c.node("root.grid")->value, nlohmann::json::parse(R"([null, [{"name-2": "y"}]])"));
}

TEST(ConfigOverridesTest, LaterOverridesReplaceWhatEarlierOnesPutOnTheirPath) {
  ConfigOverrides overrides;
  ASSERT_TRUE(overrides.set_text("root.health", "5").has_value());
  ASSERT_TRUE(overrides.set_text("root.health.start_health", "50").has_value());
  ASSERT_TRUE(overrides.set_text("root.speed.x", "1").has_value());
  ASSERT_TRUE(overrides.set_text("root.speed", "2").has_value());
  ASSERT_TRUE(overrides.set_table("other", nullptr).has_value());
  ASSERT_TRUE(overrides.set_table("leaf", server_settings().node("entities.wolf.speed")).has_value());
  const Config c = built(overrides);
  EXPECT_EQ(*c.get_int("root.health.start_health"), 50);
  EXPECT_EQ(*c.get_int("root.speed"), 2);
  EXPECT_EQ(*c.get_table_keys("other"), std::vector<std::string>{});
  EXPECT_EQ(*c.get_table_keys("leaf"), std::vector<std::string>{});  // no table given: an empty one
}

TEST(ConfigOverridesTest, AListBeyondTheLengthLimitMakesTheBuildFail) {
  ConfigOverrides within;
  ASSERT_TRUE(within.set_text("a[" + std::to_string(kMaxOverrideListLength - 1) + "]", "1").has_value());
  EXPECT_EQ(*built(within).get_array_size("a"), kMaxOverrideListLength);

  ConfigOverrides beyond;
  const std::string path = "a.b[" + std::to_string(kMaxOverrideListLength) + "]";
  ASSERT_TRUE(beyond.set_text(path, "1").has_value());
  const auto config = beyond.build();
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), "the override \"" + path + "\" needs a list longer than 100000 elements");
}

// "a.a.a..." of N names.
std::string dotted(std::size_t names, const std::string& name = "a") {
  std::string path = name;
  for (std::size_t i = 1; i < names; ++i) path += "." + name;
  return path;
}

TEST(ConfigOverridesTest, APathOfMoreThan64SegmentsOrOneKiBDoesNotParse) {
  const std::string long_name(1020, 'n');
  struct Case {
    std::string path;
    bool parses;
  };
  const Case cases[] = {
      {dotted(64), true},
      {dotted(65), false},
      {dotted(60) + "[0][1][2][3]", true},      // subscripts are segments too
      {dotted(61) + "[0][1][2][3]", false},
      {"root." + long_name.substr(0, 1019), true},  // 1,024 bytes
      {"root." + long_name, false},                  // 1,025 bytes
      {dotted(100'000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40) + " (" + std::to_string(c.path.size()) + " bytes)");
    ConfigOverrides overrides;
    const auto set = overrides.set_text(c.path, "1");
    EXPECT_EQ(set.has_value(), c.parses);
    if (c.parses) {
      const std::string plain = c.path.substr(0, c.path.find('['));
      EXPECT_TRUE(built(overrides).contains(plain));
    } else {
      EXPECT_EQ(built(overrides).root()->value, nlohmann::json::object()) << "nothing is set";
      EXPECT_LT(set.error().size(), 1100u) << "the error does not repeat a long path";
    }
  }
}

// Every table's value holds a copy of what is below it, so the values of a
// deep tree grow with the square of its depth: the build counts them first
// and refuses beyond the bound, and overrides stop making values past it.
TEST(ConfigOverridesTest, OverridesThatWouldMakeOrBuildTooManyValuesFail) {
  struct Case {
    const char* what;
    std::size_t keys, names;  // `keys` paths "k<i>.a.a..." of `names` names
    std::string error;        // empty: the build succeeds
  };
  const Case cases[] = {
      {"a few deep paths", 20, 64, ""},
      {"many shallow paths", 20'000, 3, ""},
      {"many deep paths", 200, 64, "the overrides would build a configuration of more than 262144 values in all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigOverrides overrides;
    for (std::size_t i = 0; i < c.keys; ++i) {
      ASSERT_TRUE(overrides.set_text("k" + std::to_string(i) + "." + dotted(c.names - 1), "1").has_value());
    }
    const auto config = overrides.build();
    if (c.error.empty()) {
      ASSERT_TRUE(config.has_value()) << config.error();
      EXPECT_EQ(*config->get_int("k0." + dotted(c.names - 1)), 1);
    } else {
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error(), c.error);
    }
  }

  ConfigOverrides lists;
  const std::string last = std::to_string(kMaxOverrideListLength - 1);
  ASSERT_TRUE(lists.set_text("a[" + last + "]", "1").has_value());
  ASSERT_TRUE(lists.set_text("b[" + last + "]", "1").has_value());
  ASSERT_TRUE(lists.set_text("c[" + last + "]", "1").has_value());
  ASSERT_TRUE(lists.set_text("d", "1").has_value()) << "a path that parses is taken, but sets nothing after a failure";
  const auto config = lists.build();
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), "the override \"c[" + last + "]\" needs more than 262144 values in all");
}

}  // namespace config_overrides_cases
}  // namespace velmoran
