// The experience, experience reward and score reward readers: defaults, the
// range and type checks of each key, and formulas that must compile to count.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "support/entity_settings.h"
#include "core/argconfig/settings_reader.h"
#include "modules/experience/settings.h"
#include "modules/score/settings.h"

namespace velmoran {
namespace experience_settings_cases {

using modules::experience::ExperienceComponent;
using modules::experience::ExpirienceReward;
using modules::score::ScoreReward;

// Small JSON sections go through the settings readers, and the resulting component fields are
// compared with literals. The experience cases go through read_experience, which starts from the
// component of default_level_formulas, so a field that no key sets still shows its starting value.
// The reward and additional experience cases build a Config with config_of and pass the reader a
// component made beforehand, which shows whether the reader wrote to it. The prefix below has to
// name the same entity as the "spider" given to the helpers, otherwise those readers would look
// beside the section under test.
constexpr const char* kPrefix = "entities.spider";

Config config_of(const std::string& section) { return testing::entity_section_config("spider", section); }

ExperienceComponent read_experience(const std::string& section) {
  return testing::read_section(modules::experience::read_experience_component, "spider", section,
                               modules::experience::default_level_formulas());
}

// Compares the source text of the five formulas with their defaults and skips the one whose member
// pointer equals changed. A null member pointer equals none of them, so passing nullptr checks all
// five.
void expect_default_formulas_except(const ExperienceComponent& e, const Formula ExperienceComponent::* changed) {
  const struct {
    const Formula ExperienceComponent::* field;
    const char* text;
  } defaults[] = {
      {&ExperienceComponent::formula_health, "target + conf_health_increase"},
      {&ExperienceComponent::formula_exp, "100 + level * 130"},
      {&ExperienceComponent::formula_damage, "target + conf_damage_increase"},
      {&ExperienceComponent::formula_power, "target + conf_power_increase"},
      {&ExperienceComponent::formula_stamina, "target + conf_stamina_increase"},
  };
  for (const auto& d : defaults) {
    if (d.field != changed) {
      EXPECT_EQ((e.*d.field).source(), d.text);
    }
  }
}

TEST(ExperienceSettings, NoKeysGiveTheDefaultComponent) {
  // An absent section, an empty object and a plain number where an object belongs all count as no
  // keys given; none of them is an error.
  for (const char* section : {R"({})", R"({"exp": {}, "health": {}})", R"({"exp": 5})"}) {
    SCOPED_TRACE(section);
    const ExperienceComponent e = read_experience(section);
    EXPECT_EQ(e.exp_damage, 2u);
    EXPECT_EQ(e.exp_build, 10u);
    EXPECT_EQ(e.exp_repair, 1u);
    EXPECT_EQ(e.exp_kill, 10u);
    EXPECT_EQ(e.exp_craft, 1u);
    EXPECT_EQ(e.conf_health_increase, 2.0f);
    // The comparison is exact, so the literal needs its f: 0.02 as a double differs from 0.02f.
    EXPECT_EQ(e.conf_damage_increase, 0.02f);
    EXPECT_EQ(e.conf_power_increase, 0.03f);
    EXPECT_EQ(e.conf_stamina_increase, 3.0f);
    EXPECT_EQ(e.conf_start_health, 50.0f);
    EXPECT_EQ(e.conf_level_max, 30);
    expect_default_formulas_except(e, nullptr);
    // The progress fields are not settings.
    EXPECT_EQ(e.level.value, 1);
    EXPECT_EQ(e.current_exp.value, 0);
    // Reading evaluates no formula: the default one would give 100 + 1 * 130 = 230 for level 1,
    // while the field still holds its starting 50.
    EXPECT_EQ(e.next_level_exp, 50);
  }
}

TEST(ExperienceSettings, EveryKeyFillsItsOwnField) {
  // Each number and each formula text differs from its default and from the others, so a key wired
  // to the wrong field, or not read, fails here. The fractions are exact in binary, which lets
  // them be compared for equality.
  const ExperienceComponent e = read_experience(R"({
      "exp": {"damage": 3, "build": 4, "repair": 5, "kill": 6, "craft": 7, "health_increase": 1.5,
              "damage_increase": 0.25, "power_increase": 0.5, "stamina_increase": 4.5, "level_max": 40,
              "formula": {"health": "target + 1", "exp": "level * 2", "damage": "target + 2",
                          "power": "target + 3", "stamina": "target + 4"}},
      "health": {"start_health": 75}})");
  EXPECT_EQ(e.exp_damage, 3u);
  EXPECT_EQ(e.exp_build, 4u);
  EXPECT_EQ(e.exp_repair, 5u);
  EXPECT_EQ(e.exp_kill, 6u);
  EXPECT_EQ(e.exp_craft, 7u);
  EXPECT_EQ(e.conf_health_increase, 1.5f);
  EXPECT_EQ(e.conf_damage_increase, 0.25f);
  EXPECT_EQ(e.conf_power_increase, 0.5f);
  EXPECT_EQ(e.conf_stamina_increase, 4.5f);
  EXPECT_EQ(e.conf_start_health, 75.0f);
  EXPECT_EQ(e.conf_level_max, 40);
  EXPECT_EQ(e.formula_health.source(), "target + 1");
  EXPECT_EQ(e.formula_exp.source(), "level * 2");
  EXPECT_EQ(e.formula_damage.source(), "target + 2");
  EXPECT_EQ(e.formula_power.source(), "target + 3");
  EXPECT_EQ(e.formula_stamina.source(), "target + 4");
}

TEST(ExperienceSettings, NumbersOutsideTheirFieldsAreRefused) {
  struct Case {
    const char* section;
    std::uint64_t exp_kill;
    std::int32_t level_max;
    float start_health;
  };
  // Each row states all three fields, so a refused key shows as its default: 10, 30 or 50. A
  // number in quotes is accepted, while a list, a word or a value out of range is not. Both ends
  // of the 32-bit range are accepted for level_max; 3000000000 must be refused and not cut down,
  // since a cast to 32 bits would make it -1294967296.
  const Case cases[] = {
      {R"({"exp": {"kill": -5}})", 10, 30, 50.0f},
      {R"({"exp": {"kill": "25"}})", 25, 30, 50.0f},
      {R"({"exp": {"kill": 18446744073709551615}})", 18446744073709551615u, 30, 50.0f},
      {R"({"exp": {"kill": [1]}})", 10, 30, 50.0f},
      {R"({"exp": {"level_max": 3000000000}})", 10, 30, 50.0f},
      {R"({"exp": {"level_max": -3000000000}})", 10, 30, 50.0f},
      {R"({"exp": {"level_max": 2147483647}})", 10, 2147483647, 50.0f},
      {R"({"exp": {"level_max": -2147483648}})", 10, -2147483648, 50.0f},
      {R"({"exp": {"level_max": "many"}})", 10, 30, 50.0f},
      // The start health is read under the health settings only.
      {R"({"exp": {"start_health": 99}})", 10, 30, 50.0f},
      {R"({"health": {"start_health": 99}})", 10, 30, 99.0f},
      {R"({"health": {"start_health": "x"}})", 10, 30, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const ExperienceComponent e = read_experience(c.section);
    EXPECT_EQ(e.exp_kill, c.exp_kill);
    EXPECT_EQ(e.conf_level_max, c.level_max);
    EXPECT_EQ(e.conf_start_health, c.start_health);
    EXPECT_EQ(e.exp_damage, 2u);  // a refused key disturbs no other field
  }
}

TEST(ExperienceSettings, FormulaReplacedOnlyByATextThatCompiles) {
  // One byte over the limit. Apart from its length the text is just the number 1 followed by
  // blanks, so the length is what gets it refused.
  const std::string too_long = "1" + std::string(kFormulaMaxBytes, ' ');
  struct Case {
    std::string section;
    // Serves twice: it picks the formula to compare with expected, and it names the one left out
    // of the defaults check.
    const Formula ExperienceComponent::* field;
    std::string expected;
  };
  // Only the first row replaces the default. The others are an unclosed bracket, a bare number, a
  // list, an empty text and a text that is too long. The bare 50 is refused because a formula has
  // to be a text, even though the number fields accept quoted numbers.
  const Case cases[] = {
      {R"({"exp": {"formula": {"exp": "50 * level"}}})", &ExperienceComponent::formula_exp, "50 * level"},
      {R"({"exp": {"formula": {"exp": "(50 * level"}}})", &ExperienceComponent::formula_exp, "100 + level * 130"},
      {R"({"exp": {"formula": {"exp": 50}}})", &ExperienceComponent::formula_exp, "100 + level * 130"},
      {R"({"exp": {"formula": {"exp": ["50"]}}})", &ExperienceComponent::formula_exp, "100 + level * 130"},
      {R"({"exp": {"formula": {"exp": ""}}})", &ExperienceComponent::formula_exp, "100 + level * 130"},
      {R"({"exp": {"formula": {"health": ")" + too_long + R"("}}})", &ExperienceComponent::formula_health,
       "target + conf_health_increase"},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters because the last section carries the overlong formula and would flood a
    // failure message.
    SCOPED_TRACE(c.section.substr(0, 80));
    const ExperienceComponent e = read_experience(c.section);
    EXPECT_EQ((e.*c.field).source(), c.expected);
    // The other four formulas must keep their defaults, whether this one was replaced or refused.
    expect_default_formulas_except(e, c.field);
  }

  // The stored formula is the compiled text, not only its source.
  const ExperienceComponent e = read_experience(R"({"exp": {"formula": {"exp": "50 * level"}}})");
  // Resolves level to 3 and no other name, so the stored formula has to work out as 50 * 3 = 150.
  auto names = [](std::string_view name, std::span<const double>) -> std::optional<double> {
    if (name == "level") return 3.0;
    return std::nullopt;
  };
  const Expected<double> value = e.formula_exp.evaluate(names);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, 150.0);
}

TEST(RewardSettings, SignedThirtyTwoBitValuesOnly) {
  struct Case {
    const char* section;
    std::optional<std::int32_t> read;  // none: the preset stays
  };
  // Both keys sit in the same object with the same value, so one row checks both readers.
  // 2147483647 is the last value accepted at the top; 2147483648 and -2147483649 are the first
  // ones beyond either end.
  const Case cases[] = {
      {R"({})", std::nullopt},
      {R"({"reward": {}})", std::nullopt},
      {R"({"reward": {"exp": 25, "score": 25}})", 25},
      {R"({"reward": {"exp": -5, "score": -5}})", -5},
      {R"({"reward": {"exp": "40", "score": "40"}})", 40},
      {R"({"reward": {"exp": 2147483647, "score": 2147483647}})", 2147483647},
      {R"({"reward": {"exp": 2147483648, "score": 2147483648}})", std::nullopt},
      {R"({"reward": {"exp": 3000000000, "score": 3000000000}})", std::nullopt},
      {R"({"reward": {"exp": -2147483649, "score": -2147483649}})", std::nullopt},
      {R"({"reward": {"exp": [25], "score": [25]}})", std::nullopt},
      {R"({"reward": {"exp": {"a": 1}, "score": {"a": 1}}})", std::nullopt},
      {R"({"reward": {"exp": "lots", "score": "lots"}})", std::nullopt},
  };
  // No row contains 7, and a fresh reward holds 0, so a kept preset can't be mistaken for a value
  // that was read or for a reset.
  constexpr std::int32_t kPreset = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const Config config = config_of(c.section);
    ExpirienceReward exp_reward{.exp = kPreset};
    modules::experience::read_experience_reward_component(exp_reward, kPrefix, config);
    EXPECT_EQ(exp_reward.exp, c.read.value_or(kPreset));
    ScoreReward score_reward{.score = kPreset};
    modules::score::read_reward_component(score_reward, kPrefix, config);
    EXPECT_EQ(score_reward.score, c.read.value_or(kPreset));
  }
}

TEST(RewardSettings, KeysAreSeparate) {
  // The experience reader must not pick up the score key. The score reader is then pointed at
  // another entity and must stay at 0, although the spider has 12.
  const Config config = config_of(R"({"reward": {"score": 12}})");
  ExpirienceReward exp_reward;
  modules::experience::read_experience_reward_component(exp_reward, kPrefix, config);
  EXPECT_EQ(exp_reward.exp, 0);
  ScoreReward score_reward;
  modules::score::read_reward_component(score_reward, "entities.foreignheartstone", config);
  EXPECT_EQ(score_reward.score, 0);
}

TEST(AdditionalExperienceSettings, AmountAndTagWithTheirOwnSpelling) {
  using modules::experience::AdditionalExpirienceComponent;
  using modules::tags::Tag;
  struct Case {
    const char* section;
    std::int32_t amount;
    Tag tag;
  };
  // The two keys are judged apart: in the third row the amount is out of range and stays 0 while
  // the tag is still taken. The fourth row uses the spelling "experience", which the reader
  // ignores. A tag that is not a text leaves Units in place.
  const Case cases[] = {
      {"{}", 0, Tag::Units},
      {R"({"additional_expirience": 15, "additional_expirience_tag": "Units"})", 15, Tag::Units},
      {R"({"additional_expirience": 3000000000, "additional_expirience_tag": "buildings"})", 0, Tag::Buildings},
      {R"({"additional_experience": 15, "additional_experience_tag": "buildings"})", 0, Tag::Units},
      {R"({"additional_expirience_tag": 4})", 0, Tag::Units},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    AdditionalExpirienceComponent component;
    modules::experience::read_additional_experience_component(component, kPrefix, config_of(c.section));
    EXPECT_EQ(component.additional_expirience, c.amount);
    EXPECT_EQ(component.additional_expirience_tag, c.tag);
  }
  AdditionalExpirienceComponent component;
  // A tag of the wrong type is passed over, but a text that names no tag throws. ADD_FAILURE is
  // reached only when nothing was thrown.
  try {
    modules::experience::read_additional_experience_component(
        component, kPrefix, config_of(R"({"additional_expirience_tag": "unitz"})"));
    ADD_FAILURE() << "a name that is no tag is a configuration error";
  } catch (const settings::SettingsError& e) {
    // The error carries the full path of the key, prefix included, which tells the reader of the
    // message which entity to correct.
    EXPECT_EQ(e.key(), "entities.spider.additional_expirience_tag");
  }
}

}  // namespace experience_settings_cases
}  // namespace velmoran
