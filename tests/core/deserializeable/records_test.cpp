/*
 * These tests build a Config from JSON text and check the readers that turn its tables and lists
 * into typed values, along with the countdown helper. The readers take the name parser, and where
 * needed a stack factory or a rewards reader, as callables, so the small Kind and Stack types here
 * are enough to drive them. Most readers return either the whole result or an error text, and the
 * tests compare those texts because they tell which key is wrong. The rank settings differ: they
 * fall back to defaults and return no error.
 */
#include "core/deserializeable/records.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/argconfig/config_json.h"
#include "core/deserializeable/countdown.h"
#include "core/deserializeable/rank_settings.h"

namespace velmoran {
namespace records_cases {

// A small closed list of kinds standing in for entity, item and tag kinds; its
// parser lower-cases like theirs.
enum class Kind : std::uint8_t { Wolf, Bear, Wood };

// Names match in any letter case, and an unknown one gives an empty optional, which the readers
// turn into an "unknown name" error.
std::optional<Kind> parse_kind(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "wolf") return Kind::Wolf;
  if (lower == "bear") return Kind::Bear;
  if (lower == "wood") return Kind::Wood;
  return std::nullopt;
}

struct Stack {
  Kind kind;
  std::int64_t count;
  // Differs for each stack built, so a test can tell separate factory calls from copies of one
  // stack.
  std::string identity;
};

// Builds stacks as the items database would; Bear has no item record.
std::optional<Stack> make_stack(Kind kind, std::int64_t count) {
  // The counter lives as long as the process and is shared by all tests, so tests may compare
  // identities with each other but not with fixed numbers.
  static int next = 0;
  if (kind == Kind::Bear) return std::nullopt;
  return Stack{kind, count, "stack-" + std::to_string(next++)};
}

// If the JSON does not parse, the failure is recorded and an empty Config is returned, so the
// calling test goes on and reports its own failures as well.
Config config_of(std::string_view json) {
  Expected<Config> config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error());
  return config ? std::move(*config) : Config();
}

TEST(ReadDeserializeableEntities, ReadsSetsInOrder) {
  // The input mixes forms that are all accepted: names in different cases, a count given as text
  // ("7"), fractional chances and a fractional count. An empty entity list is a valid set and
  // keeps its place in the result.
  const Config config = config_of(R"({"spawn": {"sets": [
      {"chance": 10, "entities": [{"entity": "Wolf", "count": 2}, {"entity": "bear", "count": 1}]},
      {"chance": 2.5, "entities": []},
      {"chance": 2.4, "entities": [{"entity": "WOOD", "count": "7"}]},
      {"chance": -2.5, "entities": [{"entity": "wolf", "count": 3.5}]}
  ]}})");
  const auto sets = read_deserializeable_entities(config, "spawn.sets", parse_kind);
  ASSERT_TRUE(sets.has_value()) << sets.error();
  // ASSERT rather than EXPECT, since the lines below index into the vector.
  ASSERT_EQ(sets->size(), 4u);
  EXPECT_EQ((*sets)[0].chance, 10);
  const std::vector<std::pair<Kind, std::int64_t>> first = {{Kind::Wolf, 2}, {Kind::Bear, 1}};
  EXPECT_EQ((*sets)[0].entities, first);
  EXPECT_EQ((*sets)[1].chance, 3);  // halves round away from zero
  EXPECT_TRUE((*sets)[1].entities.empty());
  EXPECT_EQ((*sets)[2].chance, 2);
  EXPECT_EQ((*sets)[2].entities, (std::vector<std::pair<Kind, std::int64_t>>{{Kind::Wood, 7}}));
  EXPECT_EQ((*sets)[3].chance, -3);
  // A fractional count given as a number is rounded like the chance, 3.5 to 4. The failure cases
  // further down show that a fraction given as text is refused.
  EXPECT_EQ((*sets)[3].entities[0].second, 4);
}

TEST(ReadDeserializeableEntities, EmptyListGivesNoSets) {
  // A list that is present but empty is a success, unlike a missing key, which is an error.
  const auto sets = read_deserializeable_entities(config_of(R"({"s": []})"), "s", parse_kind);
  ASSERT_TRUE(sets.has_value()) << sets.error();
  EXPECT_TRUE(sets->empty());
}

TEST(ReadDeserializeableEntities, FailuresReturnTheErrorAndNoSets) {
  struct Case {
    const char* name;
    const char* json;
    const char* error_part;
  };
  // Each row breaks one thing at a different depth, and most of the expected texts hold the full
  // path with zero-based positions, such as s[0].entities[0].count. In the last row the first set
  // is valid, yet the error in the second one leaves no sets at all.
  const Case cases[] = {
      {"missing key", R"({"other": 1})", "configuration property \"s\" not found"},
      {"table instead of list", R"({"s": {"chance": 1, "entities": []}})", "expected a sequence for key `s`"},
      {"element not a table", R"({"s": [5]})", "expected a map for key `s[0]`"},
      {"chance missing", R"({"s": [{"entities": []}]})", "\"s[0].chance\" not found"},
      {"chance not a number", R"({"s": [{"chance": "often", "entities": []}]})", "expected an integer for key `s[0].chance`"},
      {"entities not a list", R"({"s": [{"chance": 1, "entities": {}}]})", "expected a sequence for key `s[0].entities`"},
      {"entity missing", R"({"s": [{"chance": 1, "entities": [{"count": 1}]}]})", "\"s[0].entities[0].entity\" not found"},
      {"entity not text", R"({"s": [{"chance": 1, "entities": [{"entity": 3, "count": 1}]}]})", "expected a string"},
      {"count missing", R"({"s": [{"chance": 1, "entities": [{"entity": "wolf"}]}]})", "\"s[0].entities[0].count\" not found"},
      {"count not a whole number text", R"({"s": [{"chance": 1, "entities": [{"entity": "wolf", "count": "2.5"}]}]})", "expected an integer"},
      {"count text with two signs", R"({"s": [{"chance": 1, "entities": [{"entity": "wolf", "count": "+-2"}]}]})", "expected an integer"},
      {"unknown kind in a later set", R"({"s": [{"chance": 1, "entities": []}, {"chance": 1, "entities": [{"entity": "dragon", "count": 1}]}]})", "unknown name \"dragon\""},
  };
  for (const Case& c : cases) {
    // The Config is a temporary that is gone after this statement, so the result and its error
    // text, read below, must not refer back into it.
    const auto sets = read_deserializeable_entities(config_of(c.json), "s", parse_kind);
    ASSERT_FALSE(sets.has_value()) << c.name;
    // Only a part of each message is compared, which leaves the surrounding wording open.
    EXPECT_NE(sets.error().find(c.error_part), std::string::npos) << c.name << ": " << sets.error();
  }
}

TEST(ReadKindList, ParsesEveryNameInAnyCase) {
  const Config config = config_of(R"({"a": {"kinds": ["wolf", "BEAR", "Wood", "wolf"], "bad": ["wolf", "dragon"],
                                   "mixed": ["wolf", 3], "text": "wolf"}})");
  const auto kinds = read_kind_list(config, "a.kinds", parse_kind);
  ASSERT_TRUE(kinds.has_value()) << kinds.error();
  // Order and duplicates are kept: wolf appears twice in the list and twice in the result.
  EXPECT_EQ(*kinds, (std::vector<Kind>{Kind::Wolf, Kind::Bear, Kind::Wood, Kind::Wolf}));

  const auto unknown = read_kind_list(config, "a.bad", parse_kind);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "`a.bad`: unknown name \"dragon\"");
  const auto mixed = read_kind_list(config, "a.mixed", parse_kind);
  ASSERT_FALSE(mixed.has_value());
  // The position counts from zero, so the number 3, the second element, is reported as a.mixed[1].
  EXPECT_NE(mixed.error().find("expected a string for key `a.mixed[1]` in test"), std::string::npos) << mixed.error();
  // A single string is not taken as a list of one name.
  EXPECT_FALSE(read_kind_list(config, "a.text", parse_kind).has_value());
  EXPECT_FALSE(read_kind_list(config, "a.absent", parse_kind).has_value());
}

TEST(ReadTagMap, NumbersAsFloats) {
  const Config config = config_of(R"({"t": {"wolf": 1.5, "Bear": 2, "wood": "0.25"}, "bad": {"wolf": "x"}, "two_signs": {"wolf": "+-1.5"},
                                   "unknown": {"dragon": 1}, "list": [1]})");
  const auto map = read_tag_map(config, "t", parse_kind);
  // The keys of the table go through the parser, so "Bear" ends up under Kind::Bear, and a number
  // given as text such as "0.25" is accepted as a value.
  ASSERT_TRUE(map.has_value()) << map.error();
  EXPECT_EQ(map->size(), 3u);
  EXPECT_FLOAT_EQ(map->at(Kind::Wolf), 1.5f);
  EXPECT_FLOAT_EQ(map->at(Kind::Bear), 2.0f);
  EXPECT_FLOAT_EQ(map->at(Kind::Wood), 0.25f);
  // Refused in turn: text that is no number, a number with two signs, a key the parser does not
  // know, and a list where a table is expected.
  EXPECT_FALSE(read_tag_map(config, "bad", parse_kind).has_value());
  EXPECT_FALSE(read_tag_map(config, "two_signs", parse_kind).has_value());
  EXPECT_FALSE(read_tag_map(config, "unknown", parse_kind).has_value());
  EXPECT_FALSE(read_tag_map(config, "list", parse_kind).has_value());
}

TEST(ReadItemEntryList, BuildsOneStackPerEntry) {
  const Config config = config_of(R"({"drop": {"wolf": 2, "wood": 1.5}, "empty": {}, "bear": {"bear": 1},
                                   "bad": {"wood": "many"}, "list": ["wood"]})");
  const auto stacks = read_break_drop_setting(config, "drop", parse_kind, make_stack);
  ASSERT_TRUE(stacks.has_value()) << stacks.error();
  ASSERT_EQ(stacks->size(), 2u);
  // Counts are gathered by kind so that the check does not depend on the order in which the
  // table's entries are visited.
  std::map<Kind, std::int64_t> counts;
  std::set<std::string> identities;
  for (const Stack& stack : *stacks) {
    counts[stack.kind] = stack.count;
    identities.insert(stack.identity);
  }
  EXPECT_EQ(counts, (std::map<Kind, std::int64_t>{{Kind::Wolf, 2}, {Kind::Wood, 2}}));  // 1.5 rounds to 2
  // Two different identities show that the factory ran once for each entry.
  EXPECT_EQ(identities.size(), 2u);

  const auto empty = read_break_drop_setting(config, "empty", parse_kind, make_stack);
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->empty());

  // The name bear parses, but make_stack gives nothing for it, and the reader has to report that
  // as an error rather than skip the entry.
  const auto no_record = read_break_drop_setting(config, "bear", parse_kind, make_stack);
  ASSERT_FALSE(no_record.has_value());
  EXPECT_NE(no_record.error().find("no item record"), std::string::npos);
  const auto bad = read_break_drop_setting(config, "bad", parse_kind, make_stack);
  ASSERT_FALSE(bad.has_value());
  // The path in the error joins the setting's key with the entry's own key, bad and wood.
  EXPECT_NE(bad.error().find("expected an integer for key `bad.wood`"), std::string::npos) << bad.error();
  const auto list = read_break_drop_setting(config, "list", parse_kind, make_stack);
  ASSERT_FALSE(list.has_value());
  EXPECT_NE(list.error().find("expected a map for key `list`"), std::string::npos) << list.error();
}

TEST(ReadItemEntryList, AcceptsATableTakenOutOfAList) {
  // The node is filled by hand, as a list element would be, so no Config is involved. The path
  // passed below is therefore not looked up anywhere.
  ConfigNode table;
  table.value = nlohmann::json::parse(R"({"wood": 3})");
  const auto stacks = read_item_entry_list(table, "sets[0].items", parse_kind, make_stack);
  ASSERT_TRUE(stacks.has_value()) << stacks.error();
  ASSERT_EQ(stacks->size(), 1u);
  EXPECT_EQ((*stacks)[0].count, 3);
}

TEST(ReadAllowanceSetting, AllowanceAndRewards) {
  const Config config = config_of(R"({"r": {
      "daily": {"allowance": 3, "rewards": ["a", "b"]},
      "no_allowance": {"rewards": []},
      "too_big": {"allowance": 3000000000, "rewards": []},
      "no_rewards": {"allowance": 1}
  }})");
  // Stands in for read_allowance_list: the size of the list at the key.
  auto read_rewards = [](const Config& c, std::string_view key) { return c.get_array_size(key); };

  // The rewards come from the callable, so their type is whatever it returns, here the size of the
  // list.
  const auto daily = read_allowance_setting(config, "r.daily", read_rewards);
  ASSERT_TRUE(daily.has_value()) << daily.error();
  EXPECT_EQ(daily->allowance, 3);
  EXPECT_EQ(daily->rewards, 2u);

  const auto missing = read_allowance_setting(config, "r.no_allowance", read_rewards);
  ASSERT_FALSE(missing.has_value());
  // The message shows the offending table itself as compact JSON instead of its key.
  EXPECT_EQ(missing.error(), R"({"rewards":[]} is missing "allowance" field)");

  // 3000000000 is above 2147483647, the largest signed 32-bit value, and has to be refused rather
  // than wrapped.
  EXPECT_FALSE(read_allowance_setting(config, "r.too_big", read_rewards).has_value());
  const auto no_rewards = read_allowance_setting(config, "r.no_rewards", read_rewards);
  ASSERT_FALSE(no_rewards.has_value());
  // The rewards reader is given the full key of the list, and its error is passed on unchanged.
  EXPECT_EQ(no_rewards.error(), "configuration property \"r.no_rewards.rewards\" not found");
  EXPECT_FALSE(read_allowance_setting(config, "r.absent", read_rewards).has_value());

  // A table holding an environment text that is not UTF-8 is shown, not thrown on.
  auto impl = std::make_shared<Config::Impl>();
  // JSON text must be UTF-8 and cannot carry a lone 0xFF byte, so the value is set on the Impl
  // directly.
  impl->set_text("r.env.note", "\xff", std::make_shared<const std::string>("the environment"));
  impl->finish();
  const auto env = read_allowance_setting(Config(impl), "r.env", read_rewards);
  ASSERT_FALSE(env.has_value());
  // The bad byte is printed as U+FFFD, whose UTF-8 form is EF BF BD. By default nlohmann::json
  // throws when it writes out invalid UTF-8, so the reader has to ask for replacement.
  EXPECT_EQ(env.error(), "{\"note\":\"\xEF\xBF\xBD\"} is missing \"allowance\" field");
}

TEST(ReadRankSettings, DefaultsAndConfiguredValues) {
  struct Case {
    const char* name;
    const char* json;
    double timer;
    double level_3_exp;
  };
  // Whatever is missing or unusable falls back on its own: a timeout that is no number becomes 0,
  // and a formula that is not text or does not compile becomes one that gives 0.
  const Case cases[] = {
      {"nothing set", R"({})", 0.0, 0.0},
      {"both set", R"({"server": {"rank_sync_timeout": 30}, "entities": {"player": {"exp": {"formula": {"exp": "level * 100"}}}}})", 30.0, 300.0},
      {"timeout as text", R"({"server": {"rank_sync_timeout": "2.5"}})", 2.5, 0.0},
      {"timeout not a number", R"({"server": {"rank_sync_timeout": [1]}})", 0.0, 0.0},
      {"formula does not compile", R"({"entities": {"player": {"exp": {"formula": {"exp": "level *"}}}}})", 0.0, 0.0},
      {"formula not text", R"({"entities": {"player": {"exp": {"formula": {"exp": 5}}}}})", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const RankSettings settings = read_rank_settings(config_of(c.json));
    // The running timer starts out equal to the configured timeout.
    EXPECT_EQ(settings.sync_timer, c.timer) << c.name;
    EXPECT_EQ(settings.sync_timeout, c.timer) << c.name;
    auto level = [](std::string_view name, std::span<const double>) -> std::optional<double> {
      if (name == "level") return 3.0;
      return std::nullopt;
    };
    const Expected<double> exp = settings.exp_formula.evaluate(level);
    // Even the fallback formula must evaluate without an error; the configured one gives 3 * 100 =
    // 300.
    ASSERT_TRUE(exp.has_value()) << c.name;
    EXPECT_EQ(*exp, c.level_3_exp) << c.name;
  }
}

TEST(ReadFormulaSetting, ConfigurationAndCompileErrors) {
  // A JSON string may be this long, so the setting is read without trouble and the failure comes
  // from compiling it.
  const std::string too_long(kFormulaMaxBytes + 1, ' ');
  const Config config = config_of(R"({"f": {"ok": "100 + level * 130", "bad": "1 +", "number": 5, "table": {},
                                   "long": ")" + too_long + R"("}})");
  const Expected<Formula> ok = read_formula_setting(config, "f.ok");
  ASSERT_TRUE(ok.has_value()) << ok.error();
  // Answers every name with 2, which makes the formula 100 + 2 * 130.
  auto level = [](std::string_view, std::span<const double>) -> std::optional<double> { return 2.0; };
  EXPECT_EQ(*ok->evaluate(level), 360);

  for (const char* key : {"f.bad", "f.long"}) {
    const Expected<Formula> failed = read_formula_setting(config, key);
    ASSERT_FALSE(failed.has_value()) << key;
    // All compile failures give this one fixed text, and the detail from compile_formula does not
    // appear in it.
    EXPECT_EQ(failed.error(), "Can't parse expression.") << key;
  }
  for (const char* key : {"f.number", "f.table", "f.absent"}) {
    const Expected<Formula> failed = read_formula_setting(config, key);
    ASSERT_FALSE(failed.has_value()) << key;
    // Failures of the configuration lookup keep their own message, which names the key.
    EXPECT_NE(failed.error().find("f."), std::string::npos) << key << ": " << failed.error();
  }
}

TEST(CountdownPair, RunsWhenBelowZeroAndResetsToThePeriod) {
  CountdownPair timer{1.0, 1.0};
  // The steps of 0.5 are exact in binary, so the countdown reaches exactly zero on the second
  // tick.
  EXPECT_FALSE(timer.tick(0.5));
  EXPECT_FALSE(timer.tick(0.5));  // exactly zero is not below zero
  // The countdown falls to about -0.05; carrying the overshoot over would leave 0.95 instead of
  // 1.0.
  EXPECT_TRUE(timer.tick(0.05));
  EXPECT_EQ(timer.countdown, 1.0);  // reset to the period, the overshoot is dropped
  // With a period of zero any positive step goes below zero, so the timer runs on every tick.
  CountdownPair zero{0.0, 0.0};
  EXPECT_TRUE(zero.tick(0.05));
  EXPECT_TRUE(zero.tick(0.05));
}

}  // namespace records_cases
}  // namespace velmoran
