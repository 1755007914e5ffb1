// The readers of the AI kinds' settings and the start-up check that refuses
// target-search settings the server cannot run with, naming the key.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "entities/settings_check.h"
#include "modules/ai/settings.h"
#include "modules/tower/settings.h"
#include "support/entity_settings.h"

namespace velmoran::modules::ai {
namespace settings_cases {

using entities::EntityType;
using tags::Tag;

// Two reads through the same section helper: one with every key given, which shows the accepted
// spellings, and one starting from a filled component, which shows what a read leaves alone.
TEST(TargetSearchSettings, EveryKeyIsReadIntoItsField) {
  // A priority is written name:number. The name is matched without regard to case ("Monster"), the
  // number may carry one sign (-5, +3), and whatever follows a second colon is dropped, so
  // "buildings:+3:ignored" gives Buildings with 3.
  const auto search = velmoran::testing::read_section<TargetSearchComponent>(read_behavior_priorities, "spider", R"({
      "behavior": {"priorities": ["units:10", "Monster:-5", "buildings:+3:ignored"],
                   "agressive": ["player", "Pig"], "scary": ["wolf"], "agressive_tags": ["units"],
                   "scary_tags": ["monster"], "ignore_tags": ["nature"], "ignore": ["bear"],
                   "vision_radius_low": 12, "vision_radius_high": 20.5}})");
  // The entries keep the order of the list, and the tag is stored as its number in a std::uint8_t,
  // hence the casts.
  EXPECT_EQ(search.priorities, (std::vector<TargetPriority>{{static_cast<std::uint8_t>(Tag::Units), 10},
                                                            {static_cast<std::uint8_t>(Tag::Monster), -5},
                                                            {static_cast<std::uint8_t>(Tag::Buildings), 3}}));
  EXPECT_EQ(search.agressive, (std::vector<EntityType>{EntityType::Player, EntityType::Pig}));
  EXPECT_EQ(search.scary, std::vector<EntityType>{EntityType::Wolf});
  EXPECT_EQ(search.agressive_tags, std::vector<Tag>{Tag::Units});
  EXPECT_EQ(search.scary_tags, std::vector<Tag>{Tag::Monster});
  EXPECT_EQ(search.ignore_tags, std::vector<Tag>{Tag::Nature});
  EXPECT_EQ(search.ignore, std::vector<EntityType>{EntityType::Bear});
  // 12 is written as a whole number and 20.5 as a fraction; both end up in float fields.
  EXPECT_FLOAT_EQ(search.vision_radius_low, 12.0f);
  EXPECT_FLOAT_EQ(search.vision_radius_high, 20.5f);

  // Missing or mistyped keys keep the builder's values.
  TargetSearchComponent preset;
  preset.vision_radius_low = 7.0f;
  preset.scary = {EntityType::Wolf};
  // "far" is text where a number belongs and "wolf" is a bare string where a list belongs. A wrong
  // type is passed over without an exception, unlike an unreadable entry inside a proper list,
  // which the next test shows to throw.
  const auto kept = velmoran::testing::read_section<TargetSearchComponent>(
      read_behavior_priorities, "spider", R"({"behavior": {"vision_radius_low": "far", "scary": "wolf"}})", preset);
  EXPECT_FLOAT_EQ(kept.vision_radius_low, 7.0f);
  EXPECT_EQ(kept.scary, std::vector<EntityType>{EntityType::Wolf});
}

// Each section goes through both paths: the reader itself, which throws a SettingsError carrying
// the key, and the start-up check, which returns a message instead of throwing.
TEST(TargetSearchSettings, WhatCannotBeReadStopsStartUpNamingTheKey) {
  struct Case {
    const char* section;
    const char* key;
  };
  // The priorities fail in turn for a missing number, a word, a space before the number, two
  // signs, a value beyond the 32-bit range and an unknown tag. In the lists one unknown name is
  // enough: "dragon" refuses the section although "player" before it is valid. The key names the
  // list, not the entry.
  const Case cases[] = {
      {R"({"behavior": {"priorities": ["units"]}})", "entities.spider.behavior.priorities"},
      {R"({"behavior": {"priorities": ["units:many"]}})", "entities.spider.behavior.priorities"},
      {R"({"behavior": {"priorities": ["units: 5"]}})", "entities.spider.behavior.priorities"},
      {R"({"behavior": {"priorities": ["units:+-5"]}})", "entities.spider.behavior.priorities"},
      {R"({"behavior": {"priorities": ["units:99999999999"]}})", "entities.spider.behavior.priorities"},
      {R"({"behavior": {"priorities": ["unicorns:5"]}})", "entities.spider.behavior.priorities"},
      {R"({"behavior": {"agressive": ["player", "dragon"]}})", "entities.spider.behavior.agressive"},
      {R"({"behavior": {"ignore": ["dragon"]}})", "entities.spider.behavior.ignore"},
      {R"({"behavior": {"scary_tags": ["unicorns"]}})", "entities.spider.behavior.scary_tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    TargetSearchComponent search;
    try {
      read_behavior_priorities(search, "entities.spider", velmoran::testing::entity_section_config("spider", c.section));
      // Reached only if the read did not throw. ADD_FAILURE records the failure and goes on, so
      // the start-up check below still runs for this case.
      ADD_FAILURE() << "accepted";
    } catch (const settings::SettingsError& e) {
      EXPECT_EQ(e.key(), c.key);
    }
    // The start-up check refuses the same settings with the key in its message.
    const auto refused = entities::check_entity_settings(velmoran::testing::entity_section_config("spider", c.section));
    // This has to be an ASSERT because the next line dereferences the result; when it fails, the
    // remaining cases are not run.
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find(c.key), std::string::npos) << *refused;
  }
  // A unit and a tower kind are checked as well; a kind without a target
  // search is not.
  EXPECT_TRUE(entities::check_entity_settings(
                  velmoran::testing::entity_section_config("archertower", R"({"behavior": {"scary": ["x"]}})"))
                  .has_value());
  EXPECT_TRUE(entities::check_entity_settings(
                  velmoran::testing::entity_section_config("guard", R"({"behavior": {"scary": ["x"]}})"))
                  .has_value());
  // The car carries the same bad "scary" entry that gets the guard refused above, so an unknown
  // name there does no harm to a kind that is not searched for targets.
  EXPECT_FALSE(entities::check_entity_settings(
                   velmoran::testing::entity_section_config(
                       "car", R"({"health": {"start_health": 400}, "behavior": {"scary": ["x"]}})"))
                   .has_value());
}

// One key fills two fields: a timeout of 2.5 is both the period and the first countdown, so a
// tower starts with a full reload ahead of it.
TEST(TowerSettings, TheTimeoutFillsTheTimerAndThePeriod) {
  auto config = Config::from_json_text(R"({"items": {}, "entities": {"archertower": {
      "tower": {"timeout": 2.5}, "behavior": {"weapon": "bow"}}}})");
  ASSERT_TRUE(config.has_value());
  // The values are timer, timeout and weapon in that order. Both times start at 0.0, so the 2.5
  // expected below can only come from the settings.
  tower::TowerComponent t{0.0, 0.0, 1};
  tower::read_tower_settings(t, "entities.archertower", *config);
  EXPECT_DOUBLE_EQ(t.timer, 2.5);
  EXPECT_DOUBLE_EQ(t.timeout, 2.5);
  EXPECT_EQ(t.weapon, *inventory::parse_item_type("bow"));

  // An unknown weapon name leaves weapon 1 in place and throws nothing, and without a "tower"
  // section the timer stays at 0.0.
  tower::TowerComponent kept{0.0, 0.0, 1};
  auto broken = Config::from_json_text(R"({"entities": {"archertower": {"behavior": {"weapon": "no such item"}}}})");
  tower::read_tower_settings(kept, "entities.archertower", *broken);
  EXPECT_EQ(kept.weapon, 1u);
  EXPECT_DOUBLE_EQ(kept.timer, 0.0);
}

}  // namespace settings_cases
}  // namespace velmoran::modules::ai
