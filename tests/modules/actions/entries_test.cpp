// The action entries that settings name: {action, args}, the same with a
// chance by dotted keys, and the chance action written as one value.
#include <gtest/gtest.h>

#include "core/argconfig/config_json.h"
#include "modules/actions/entries.h"

namespace velmoran::modules::actions {
namespace entries_test_cases {

// Hands the parsed Config to the caller by move. The text has to parse, and a failing one is
// printed with the expectation.
Config config_of(std::string_view json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config) << json;
  return std::move(*config);
}

TEST(ActionEntries, NoNameIsNoEntryAndMissingArgsAreNil) {
  struct Case {
    const char* json;
    bool entry;
    bool args;
  };
  const Case cases[] = {
      {R"({"e": {"args": {"heal": 1}}})", false, false},
      {R"({"e": {"action": "", "args": {"heal": 1}}})", false, false},  // an empty name too
      {R"({"e": {"action": null}})", false, false},
      {R"({"e": {"action": "heal"}})", true, false},
      {R"({"e": {"action": "heal", "args": null}})", true, false},
      {R"({"e": {"action": "heal", "args": [1]}})", true, true},
  };
  // Both readers return a result around an optional: the outer part is false on a read error, the
  // inner one is empty when no action is named. That is why the outer values are asserted before
  // the inner ones are looked at.
  for (const Case& c : cases) {
    const Config config = config_of(c.json);
    const auto plain = read_action_entries(config, "e");
    const auto chance = read_chance_action_config(config, "e");
    ASSERT_TRUE(plain && chance) << c.json;
    ASSERT_EQ(plain->has_value(), c.entry) << c.json;
    ASSERT_EQ(chance->has_value(), c.entry) << c.json;
    // Without an entry the inner optionals are empty, so the dereferences below must not run.
    if (!c.entry) continue;
    EXPECT_EQ((*plain)->action, "heal");
    EXPECT_EQ((*plain)->args != nullptr, c.args) << c.json;
    EXPECT_EQ((*chance)->args != nullptr, c.args) << c.json;
    EXPECT_EQ((*chance)->chance, 0.0f) << "no chance: the action never fires";
  }
}

// A value of the wrong type is an error, not a missing one: "often" does not fall back to the
// chance of 0 that an absent key gets.
TEST(ActionEntries, UnreadableNamesAndChancesFail) {
  EXPECT_FALSE(read_action_entries(config_of(R"({"e": {"action": 5}})"), "e"));
  EXPECT_FALSE(read_chance_action_config(config_of(R"({"e": {"action": "heal", "chance": "often"}})"), "e"));
  const auto read = read_chance_action_config(config_of(R"({"e": {"action": "heal", "chance": 0.25}})"), "e");
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->chance, 0.25f);
}

TEST(FreeFormChanceAction, EveryFieldIsRequiredAndNilIsNone) {
  // The node is built by hand with only its value set, so this reader is tested without a Config
  // or a dotted key.
  const auto read = [](std::string_view json) {
    ConfigNode node;
    node.value = nlohmann::json::parse(json);
    return read_free_form_chance_action(node);
  };
  // The extra key "other" does not make the read fail.
  const auto full = read(R"({"chance": 0.5, "action": "trap", "args": {"trap": "webtrap"}, "other": 1})");
  ASSERT_TRUE(full && *full);
  EXPECT_EQ((*full)->chance, 0.5f);
  EXPECT_EQ((*full)->action, "trap");
  ASSERT_NE((*full)->args, nullptr);
  EXPECT_EQ((*full)->args->value, nlohmann::json::parse(R"({"trap": "webtrap"})"));

  // The key args must be present, but its value may be null, which leaves the args pointer null.
  const auto nil_args = read(R"({"chance": 1, "action": "return", "args": null})");
  ASSERT_TRUE(nil_args && *nil_args);
  EXPECT_EQ((*nil_args)->args, nullptr);

  // A null value as a whole reads well and means no action, unlike a record that lacks a field.
  const auto none = read("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const auto no_args = read(R"({"chance": 1, "action": "heal"})");
  ASSERT_FALSE(no_args) << "unlike the dotted form, args are required";
  EXPECT_EQ(no_args.error(), "missing field `args` of struct FreeFormChanceAction");
  EXPECT_FALSE(read(R"({"chance": "x", "action": "heal", "args": null})"));
  EXPECT_FALSE(read(R"({"chance": 1, "action": 2, "args": null})"));
}

}  // namespace entries_test_cases
}  // namespace velmoran::modules::actions
