// What a sacrifice may bring, as the settings write it: the records in table
// and array form, all or nothing, and the system's three settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/argconfig/config_json.h"
#include "core/argconfig/config_loader.h"
#include "core/gameworld/log_capture.h"
#include "modules/sacrifices/config.h"
#include "modules/sacrifices/systems/sacrifices.h"

namespace velmoran::modules::sacrifices {
namespace {

SacrificesSettings settings_from(const std::string& sacrifices_json) {
  auto config = Config::from_json_text(R"({"sacrifices": )" + sacrifices_json + "}");
  EXPECT_TRUE(config.has_value()) << sacrifices_json;
  return config ? read_sacrifices_settings(*config) : SacrificesSettings{};
}

// A config of one description holding `requirement` and `action`.
std::string one_description(const std::string& requirement, const std::string& action) {
  return R"({"config": {"descriptions": [{"chance": 2.5, "requirements": [)" + requirement +
         R"(], "actions": [)" + action + "]}]}}";
}

constexpr const char* kAction = R"({"action": "heal", "args": {"heal": 5}, "mode": "all"})";

TEST(SacrificesConfig, ReadsEveryVariantInTableAndArrayForm) {
  const SacrificesSettings read = settings_from(R"({"radius": 12.5, "tick": 2, "config": {"descriptions": [
      {"chance": 1.5, "unused": true,
       "requirements": [{"EntityTypes": ["Player", "pig"]}, {"MinPlayers": 3}, "OnlyNight", "OnlyDay",
                        {"Cooldown": {"group": "g", "timeout": 60}}, {"Cooldown": ["h", "7.5"]},
                        {"Tags": ["Monster", "trappable"]}],
       "actions": [{"action": "heal", "args": {"heal": 5}, "mode": "ALL"},
                   {"cooldown_group": "g", "action": "spawn", "args": [1, 2], "mode": "This"},
                   ["", "drop", null, "random"]]},
      [0, [], []]]}})");
  EXPECT_FALSE(read.config_error.has_value()) << *read.config_error;
  EXPECT_EQ(read.radius, 12.5f);
  EXPECT_EQ(read.tick, 2.0);
  ASSERT_EQ(read.descriptions.size(), 2u);
  const SacrificesDescription& first = read.descriptions[0];
  EXPECT_EQ(first.chance, 1.5f);
  ASSERT_EQ(first.requirements.size(), 7u);
  using namespace requirement;
  EXPECT_EQ(std::get<EntityTypes>(first.requirements[0]).kinds,
            (std::vector<entities::EntityType>{entities::EntityType::Player, entities::EntityType::Pig}));
  EXPECT_EQ(std::get<MinPlayers>(first.requirements[1]).count, 3u);
  EXPECT_TRUE(std::holds_alternative<OnlyNight>(first.requirements[2]));
  EXPECT_TRUE(std::holds_alternative<OnlyDay>(first.requirements[3]));
  EXPECT_EQ(std::get<Cooldown>(first.requirements[4]).group, "g");
  EXPECT_EQ(std::get<Cooldown>(first.requirements[4]).timeout, 60.0);
  EXPECT_EQ(std::get<Cooldown>(first.requirements[5]).group, "h");
  EXPECT_EQ(std::get<Cooldown>(first.requirements[5]).timeout, 7.5);
  EXPECT_EQ(std::get<Tags>(first.requirements[6]).tags,
            (std::vector<tags::Tag>{tags::Tag::Monster, tags::Tag::Trappable}));
  ASSERT_EQ(first.actions.size(), 3u);
  EXPECT_EQ(first.actions[0].mode, SacrificesActionMode::All);
  EXPECT_EQ(first.actions[0].cooldown_group, "");  // missing: no group
  ASSERT_NE(first.actions[0].args, nullptr);
  EXPECT_EQ(first.actions[0].args->child("heal")->value.get<int>(), 5);
  EXPECT_EQ(first.actions[1].mode, SacrificesActionMode::This);
  EXPECT_EQ(first.actions[1].cooldown_group, "g");
  EXPECT_EQ(first.actions[1].args->value, nlohmann::json::parse("[1, 2]"));
  EXPECT_EQ(first.actions[2].action, "drop");
  EXPECT_EQ(first.actions[2].mode, SacrificesActionMode::Random);
  EXPECT_EQ(first.actions[2].args, nullptr);  // null: the empty value
  EXPECT_EQ(read.descriptions[1].chance, 0.0f);
  EXPECT_TRUE(read.descriptions[1].requirements.empty());
  EXPECT_TRUE(read.descriptions[1].actions.empty());
}

// One bad part anywhere leaves no descriptions at all.
TEST(SacrificesConfig, ABadPartEmptiesTheWholeList) {
  struct Case {
    const char* name;
    std::string config;
    const char* error;
  };
  const Case cases[] = {
      {"a mode that is none of the three", one_description("", R"({"action": "a", "args": 1, "mode": "sideways"})"),
       "no match"},
      {"an action without args", one_description("", R"({"action": "a", "mode": "all"})"), "missing field `args`"},
      {"an action without name", one_description("", R"({"args": 1, "mode": "all"})"), "missing field `action`"},
      {"Cooldown as a text", one_description(R"("Cooldown")", kAction), "unit variant"},
      {"OnlyDay and OnlyNight in one table", one_description(R"({"OnlyDay": null, "OnlyNight": null})", kAction),
       "either string or table with exactly one key"},
      {"a variant name in lower case", one_description(R"("onlyday")", kAction),
       "unknown variant `onlyday`, expected one of `EntityTypes`, `MinPlayers`, `OnlyNight`, `OnlyDay`, `Cooldown`, "
       "`Tags`"},
      {"an unknown entity kind", one_description(R"({"EntityTypes": ["dragon"]})", kAction), "dragon"},
      {"an unknown tag", one_description(R"({"Tags": ["shiny"]})", kAction), "shiny"},
      {"a negative MinPlayers", one_description(R"({"MinPlayers": -1})", kAction), "unsigned"},
      {"a Cooldown without timeout", one_description(R"({"Cooldown": {"group": "g"}})", kAction),
       "missing field `timeout`"},
      {"an action array of three", one_description("", R"(["a", {}, "all"])"),
       "expected struct SacrificesAction with 4 elements"},
      {"a chance that is no number", R"({"config": {"descriptions": [{"chance": "much", "requirements": [], "actions": []}]}})",
       "floating point"},
      {"descriptions missing", R"({"config": {}})", "missing field `descriptions`"},
      {"a config that is a text", R"({"config": "everything"})", "expected struct SacrificesConfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SacrificesSettings read = settings_from(c.config);
    EXPECT_TRUE(read.descriptions.empty());
    ASSERT_TRUE(read.config_error.has_value());
    EXPECT_NE(read.config_error->find(c.error), std::string::npos) << *read.config_error;
  }
}

TEST(SacrificesConfig, NumbersThatAreNotFiniteOrNotNumbersKeepZero) {
  struct Case {
    const char* name;
    std::string settings;
    float radius;
    double tick;
  };
  const Case cases[] = {
      {"radius 12.5", R"({"radius": 12.5})", 12.5f, 0.0},
      {"radius as a numeric text", R"({"radius": "12.5", "tick": "0.5"})", 12.5f, 0.5},
      {"radius as a text", R"({"radius": "wide", "tick": true})", 0.0f, 0.0},
      {"not a number from the environment", R"({"radius": "nan", "tick": "nan"})", 0.0f, 0.0},
      {"infinite", R"({"radius": "inf", "tick": "-inf"})", 0.0f, 0.0},
      {"too large for 32 bits", R"({"radius": 1e39, "tick": 1e39})", 0.0f, 1e39},
      {"missing", R"({})", 0.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SacrificesSettings read = settings_from(c.settings);
    EXPECT_EQ(read.radius, c.radius);
    EXPECT_EQ(read.tick, c.tick);
    EXPECT_FALSE(read.config_error.has_value());  // a missing config is no error
    EXPECT_TRUE(read.descriptions.empty());
  }
}

// Fixed fault: an unreadable config used to leave every sacrifice without an
// outcome and nothing in the log.
TEST(SacrificesConfig, AnUnreadableConfigIsWarnedAboutOnceWithTheReadersError) {
  velmoran::testing::LogCapture log;
  auto bad = Config::from_json_text(R"({"sacrifices": {"config": {"descriptions": [
      {"chance": 1, "requirements": ["OnlyDusk"], "actions": []}]}}})");
  ASSERT_TRUE(bad);
  const SacrificesSystem system(*bad);
  EXPECT_TRUE(system.descriptions().empty());
  auto missing = Config::from_json_text(R"({"sacrifices": {"radius": 3}})");
  ASSERT_TRUE(missing);
  const SacrificesSystem quiet(*missing);
  const std::string text = log.text();
  const std::string line = "warning|velmoran::modules::sacrifices|sacrifices.config can't be read, sacrifices bring "
                           "nothing: unknown variant `OnlyDusk`";
  EXPECT_EQ(text.find(line), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(SacrificesConfig, TheBundledSettingsReadWhole) {
  auto config = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(config) << config.error();
  const SacrificesSettings read = read_sacrifices_settings(*config);
  EXPECT_FALSE(read.config_error.has_value()) << *read.config_error;
  EXPECT_FALSE(read.descriptions.empty());
  EXPECT_GT(read.radius, 0.0f);
  EXPECT_GT(read.tick, 0.0);
}

}  // namespace
}  // namespace velmoran::modules::sacrifices
