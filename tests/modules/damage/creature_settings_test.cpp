// The creature readers: behaviour tuning (with its optional weapon and its
// tag-multiplier table) and the culling timeout.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "modules/ai/settings.h"
#include "modules/replication/settings.h"
#include "support/entity_settings.h"

namespace velmoran {
namespace creature_settings_cases {

using modules::ai::BehaviorDataComponent;
using modules::inventory::kNoItem;
using modules::replication::CullingComponent;
using modules::tags::Tag;
using modules::tags::TagMultipliers;

// Runs the behaviour and culling readers on JSON sections of one entity, wolf. Cases content with
// a fresh component go through behavior_of; those that need a preset or the component itself call
// the reader with kWolfPrefix and wolf_config. Bad values leave their field alone and do not stop
// the reading, an absent weapon clears the field, and an unknown tag name throws.
constexpr const char* kWolfPrefix = "entities.wolf";

Config wolf_config(const std::string& section) { return testing::entity_section_config("wolf", section); }

// Returns the filled component by value. The tests count on it starting from defaults, because
// they compare fields no key has set with zero, false or empty.
BehaviorDataComponent behavior_of(const std::string& section) {
  return testing::read_section<BehaviorDataComponent>(modules::ai::read_behavior_component, "wolf", section);
}

TEST(BehaviorSettings, NoKeysLeaveEveryDefault) {
  // The last section puts a number where an object belongs; it reads as a section without keys,
  // not as an error.
  for (const char* section : {R"({})", R"({"behavior": {}})", R"({"behavior": 5})"}) {
    SCOPED_TRACE(section);
    const BehaviorDataComponent b = behavior_of(section);
    EXPECT_EQ(b.free_state_point_choose_distance, 0.0f);
    EXPECT_EQ(b.free_state_timeout_max, 0.0);
    EXPECT_EQ(b.break_attack_timer, 0.0);
    EXPECT_EQ(b.break_attack_timeout_max, 0.0);
    EXPECT_FALSE(b.allow_attack_many);
    EXPECT_FALSE(b.always_look_on_target);
    // The reader itself writes kNoItem when the key is missing, so this check says nothing about
    // the component's own default.
    EXPECT_EQ(b.weapon, kNoItem);
    EXPECT_TRUE(b.aoe_tag_mul.empty());
    EXPECT_EQ(b.rage_run_speed_multiplier, 0.0f);
  }
}

// The numeric keys carry different values, so a key wired to the wrong field shows up. They are
// all exact in binary, which makes plain equality right for both the float and the double fields.
TEST(BehaviorSettings, EveryKeyReachesItsField) {
  const BehaviorDataComponent b = behavior_of(R"({"behavior": {
      "free_state_point_choose_distance": 1.5, "free_state_timeout_max": 2.25, "free_state_home_radius": 3.5,
      "free_state_move_timeout_max": 4.25, "break_attack_timeout_max": 2.5, "break_attack_timeout_threshold": 0.5,
      "allow_attack_many": true, "scary_distance": 6.5, "weapon": "Bow", "always_look_on_target": "yes",
      "aoe_radius": 7.5, "aoe_push": 8.5, "aoe_tag_mul": {"units": 2.0, "Nature": 0.5},
      "rage_run_distance": 9.5, "rage_run_speed_multiplier": 1.25}})");
  EXPECT_EQ(b.free_state_point_choose_distance, 1.5f);
  EXPECT_EQ(b.free_state_timeout_max, 2.25);
  EXPECT_EQ(b.free_state_home_radius, 3.5f);
  EXPECT_EQ(b.free_state_move_timeout_max, 4.25);
  // One key fills the countdown and its period.
  EXPECT_EQ(b.break_attack_timer, 2.5);
  EXPECT_EQ(b.break_attack_timeout_max, 2.5);
  EXPECT_EQ(b.break_attack_timeout_threshold, 0.5);
  EXPECT_TRUE(b.allow_attack_many);
  EXPECT_EQ(b.scary_distance, 6.5f);
  EXPECT_EQ(b.weapon, modules::inventory::item::Bow);
  // The text "yes" counts as true; "maybe", in a later test, is not a boolean and changes nothing.
  EXPECT_TRUE(b.always_look_on_target);
  EXPECT_EQ(b.aoe_radius, 7.5f);
  EXPECT_EQ(b.aoe_push, 8.5f);
  EXPECT_EQ(b.aoe_tag_mul, (TagMultipliers{{Tag::Units, 2.0f}, {Tag::Nature, 0.5f}}));
  EXPECT_EQ(b.rage_run_distance, 9.5f);
  EXPECT_EQ(b.rage_run_speed_multiplier, 1.25f);
}

// Weapon breaks the usual rule that a missing key keeps the preset. Absence is an answer here, no
// weapon, while only a bad value leaves the field alone.
TEST(BehaviorSettings, WeaponIsOptionalAndAnUnknownNameKeepsThePreset) {
  struct Case {
    const char* section;
    // Set before the reader runs. With "laser" under both presets, kNoItem stays kNoItem and Sword
    // stays Sword, which rules out a fixed fallback item.
    modules::inventory::ItemType preset;
    modules::inventory::ItemType expected;
  };
  const Case cases[] = {
      {R"({"behavior": {"weapon": "bow"}})", kNoItem, modules::inventory::item::Bow},
      // Missing, null or empty: no weapon, whatever the preset.
      {R"({"behavior": {"weapon": ""}})", modules::inventory::item::Sword, kNoItem},
      {R"({"behavior": {"weapon": null}})", modules::inventory::item::Sword, kNoItem},
      {R"({"behavior": {}})", modules::inventory::item::Sword, kNoItem},
      // Errors are dropped: the preset stays.
      {R"({"behavior": {"weapon": "laser"}})", kNoItem, kNoItem},
      {R"({"behavior": {"weapon": "laser"}})", modules::inventory::item::Sword, modules::inventory::item::Sword},
      {R"({"behavior": {"weapon": ["bow"]}})", modules::inventory::item::Sword, modules::inventory::item::Sword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    BehaviorDataComponent behavior;
    behavior.weapon = c.preset;
    // An unknown item name must stay silent, in contrast to an unknown tag name, which does throw.
    EXPECT_NO_THROW(modules::ai::read_behavior_component(behavior, kWolfPrefix, wolf_config(c.section)));
    EXPECT_EQ(behavior.weapon, c.expected);
  }
}

TEST(BehaviorSettings, BadValuesLeaveTheirFieldAndTheFollowingKeysAreRead) {
  const BehaviorDataComponent b = behavior_of(R"({"behavior": {
      "break_attack_timeout_max": [2.5], "allow_attack_many": "maybe", "aoe_tag_mul": {"units": "x"},
      "rage_run_speed_multiplier": 1.5}})");
  // The timer and its period share one key, so the rejected list [2.5] must leave both at 0.0, not
  // just one of them.
  EXPECT_EQ(b.break_attack_timer, 0.0);
  EXPECT_EQ(b.break_attack_timeout_max, 0.0);
  EXPECT_FALSE(b.allow_attack_many);
  EXPECT_TRUE(b.aoe_tag_mul.empty());
  // The last key still arrives as 1.5, which shows that three bad values before it did not end the
  // reading.
  EXPECT_EQ(b.rage_run_speed_multiplier, 1.5f);
}

// The multiplier 2.0 is usable, so only the name can fail. A bad number under a known tag, as in
// the previous test, merely leaves the table empty.
TEST(BehaviorSettings, UnknownTagInTheMultipliersThrowsNamingTheKey) {
  BehaviorDataComponent behavior;
  try {
    modules::ai::read_behavior_component(behavior, kWolfPrefix,
                                                wolf_config(R"({"behavior": {"aoe_tag_mul": {"wolves": 2.0}}})"));
    FAIL() << "no SettingsError";
  } catch (const settings::SettingsError& error) {
    EXPECT_EQ(error.key(), "entities.wolf.behavior.aoe_tag_mul");
  }
}

TEST(CullingSettings, TimeoutOrPreset) {
  struct Case {
    const char* section;
    double expected;
  };
  // Whole numbers and fractions are both accepted; a list or a word leaves the 0.0 of the fresh
  // component.
  const Case cases[] = {
      {R"({})", 0.0},
      {R"({"culling": {"timeout": 30}})", 30.0},
      {R"({"culling": {"timeout": 12.5}})", 12.5},
      {R"({"culling": {"timeout": [1, 2]}})", 0.0},
      {R"({"culling": {"timeout": "soon"}})", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    CullingComponent culling;
    modules::replication::read_culling_component(culling, kWolfPrefix, wolf_config(c.section));
    EXPECT_EQ(culling.timeout, c.expected);
    // Reading a timeout of 30 does not start the countdown: remaining stays 0.0, unlike
    // break_attack_timer, which is filled along with its period.
    EXPECT_EQ(culling.remaining, 0.0);
  }
}

}  // namespace creature_settings_cases
}  // namespace velmoran
