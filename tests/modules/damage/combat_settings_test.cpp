// The combat readers: the damage types a receiver takes, the tag-multiplier
// table, the mirror, built-in shield and explosion readers.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "modules/damage/settings.h"
#include "modules/tags/settings.h"
#include "support/entity_settings.h"

namespace velmoran {
namespace combat_settings_cases {

using modules::damage::BuiltInShieldComponent;
using modules::damage::DamageReceiverComponent;
using modules::damage::ExplosionComponent;
using modules::damage::MirrorDamageComponent;
using modules::tags::Tag;
using modules::tags::TagMultipliers;

// Feeds small JSON sections for one entity, barrel, through the combat readers and compares what
// comes out with the expected fields. A case turns its section into a Config with barrel_config,
// runs a reader on a component that is either default or preset, then checks the fields. The
// component readers share one policy here: a value they cannot use leaves its field as it was
// before the call. An unknown tag name in a multiplier table is the exception and throws
// SettingsError.
constexpr const char* kBarrelPrefix = "entities.barrel";

// The entity name has to match the last part of kBarrelPrefix. If the two drift apart, the readers
// look under a path the Config does not hold, and each section seems to have no keys.
Config barrel_config(const std::string& section) { return testing::entity_section_config("barrel", section); }

// An accepted list sets both flags instead of adding to the defaults: ["power"] also turns
// takes_damage off, and an empty list turns both off. A bare string counts as a list of one, and
// repeats change nothing.
TEST(DamageReceiverSettings, TypesReplaceBothFlagsOnlyWhenEveryNameIsKnown) {
  struct Case {
    const char* section;
    bool takes_damage;
    bool takes_power;
  };
  // Rows expecting true, false equal a default component, so they cannot tell "left alone" from
  // "reset to default". The preset test below separates the two.
  const Case cases[] = {
      {R"({})", true, false},
      {R"({"damage_receiver": {}})", true, false},
      {R"({"damage_receiver": {"types": ["power"]}})", false, true},
      {R"({"damage_receiver": {"types": "power"}})", false, true},
      {R"({"damage_receiver": {"types": ["damage", "power"]}})", true, true},
      {R"({"damage_receiver": {"types": ["power", "power"]}})", false, true},
      {R"({"damage_receiver": {"types": []}})", false, false},
      // One unknown word drops the whole list.
      {R"({"damage_receiver": {"types": ["damage", "fire"]}})", true, false},
      {R"({"damage_receiver": {"types": ["power", "fire"]}})", true, false},
      {R"({"damage_receiver": {"types": "fire"}})", true, false},
      // Matched exactly: no case folding, no trimming.
      {R"({"damage_receiver": {"types": ["Power"]}})", true, false},
      {R"({"damage_receiver": {"types": [" power"]}})", true, false},
      {R"({"damage_receiver": {"types": 5}})", true, false},
      {R"({"damage_receiver": {"types": [1, 2]}})", true, false},
      {R"({"damage_receiver": {"types": {"power": true}}})", true, false},
  };
  for (const Case& c : cases) {
    // EXPECT failures do not stop the loop, so the section text is what identifies the failing
    // row.
    SCOPED_TRACE(c.section);
    DamageReceiverComponent receiver;
    modules::damage::read_damage_receiver_types(receiver, kBarrelPrefix, barrel_config(c.section));
    EXPECT_EQ(receiver.takes_damage, c.takes_damage);
    EXPECT_EQ(receiver.takes_power, c.takes_power);
  }
}

// The preset is the reverse of the default, and the list starts with a known word. Resetting to
// the default, or applying "damage" before reaching "fire", would both give true, false and fail
// here.
TEST(DamageReceiverSettings, RejectedTypesKeepThePresetNotTheDefault) {
  DamageReceiverComponent receiver;
  receiver.takes_damage = false;
  receiver.takes_power = true;
  modules::damage::read_damage_receiver_types(receiver, kBarrelPrefix,
                                              barrel_config(R"({"damage_receiver": {"types": ["damage", "fire"]}})"));
  EXPECT_FALSE(receiver.takes_damage);
  EXPECT_TRUE(receiver.takes_power);
}

// The flag values checked here are the ones the rejected rows of the first test lean on, so
// changing a default means changing those rows too.
TEST(DamageReceiverSettings, DefaultTakesDamageOnlyAndRemembersNoHit) {
  const DamageReceiverComponent receiver;
  EXPECT_TRUE(receiver.takes_damage);
  EXPECT_FALSE(receiver.takes_power);
  EXPECT_FALSE(receiver.last_attacker.has_value());
  EXPECT_EQ(receiver.last_item, 345);
  EXPECT_EQ(receiver.last_second_item, 345);
}

TEST(TagMultiplierTable, ReadsNamesInAnyCaseAndNumbersOfAnyForm) {
  struct Case {
    const char* section;
    TagMultipliers expected;
  };
  // An empty object is a valid table with no entries, not a failure. The multipliers are exact in
  // binary, which lets whole tables be compared with plain equality.
  const Case cases[] = {
      {R"({"mul": {"units": 2.0, "Nature": 0.5}})", {{Tag::Units, 2.0f}, {Tag::Nature, 0.5f}}},
      {R"({"mul": {"ENEMIES": 3, "buildings": "0.25"}})", {{Tag::Enemies, 3.0f}, {Tag::Buildings, 0.25f}}},
      {R"({"mul": {}})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const auto table = modules::tags::read_tag_multiplier_table(barrel_config(c.section), "entities.barrel.mul");
    // Must be an ASSERT: dereferencing an empty optional on the next line would be undefined.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, c.expected);
  }
}

// There is no partial result: one bad value, such as "much" next to a good units entry, loses the
// whole table. The failure is an empty optional, not an exception, so callers can keep what they
// had.
TEST(TagMultiplierTable, FailsWithoutATableOfNumbers) {
  const char* sections[] = {
      R"({})",
      R"({"mul": 2.0})",
      R"({"mul": [2.0]})",
      R"({"mul": "units"})",
      R"({"mul": {"units": 2.0, "nature": "much"}})",
      R"({"mul": {"units": [2.0]}})",
      R"({"mul": {"units": {"x": 2.0}}})",
      // The values fail the table before the unknown name is looked at.
      R"({"mul": {"unicorns": "much"}})",
  };
  for (const char* section : sections) {
    SCOPED_TRACE(section);
    EXPECT_FALSE(modules::tags::read_tag_multiplier_table(barrel_config(section), "entities.barrel.mul").has_value());
  }
}

TEST(TagMultiplierTable, UnknownTagNameThrowsNamingTheKey) {
  // Both values are numbers, so the table gets past the value check and the name alone causes the
  // throw.
  const Config config = barrel_config(R"({"mul": {"units": 2.0, "unicorns": 0.5}})");
  try {
    (void)modules::tags::read_tag_multiplier_table(config, "entities.barrel.mul");
    // FAIL ends the test when the reader returns normally; without it a missing exception would
    // pass unnoticed.
    FAIL() << "no SettingsError";
  } catch (const settings::SettingsError& error) {
    // The key is the path of the table, not of the entry; the offending word appears in the
    // message only.
    EXPECT_EQ(error.key(), "entities.barrel.mul");
    EXPECT_NE(std::string(error.what()).find("unicorns"), std::string::npos) << error.what();
  }
}

TEST(MirrorDamageSettings, ValueOrPreset) {
  struct Case {
    const char* section;
    float expected;
  };
  // A number placed directly under mirror_damage is no shorthand for value and is ignored. For
  // 0.3, which has no exact binary form, the result must be the very float that 0.3f gives.
  const Case cases[] = {
      {R"({})", 0.0f},
      {R"({"mirror_damage": {"value": 0.3}})", 0.3f},
      {R"({"mirror_damage": {"value": "0.5"}})", 0.5f},
      {R"({"mirror_damage": {"value": "half"}})", 0.0f},
      {R"({"mirror_damage": {"value": [0.3]}})", 0.0f},
      {R"({"mirror_damage": 0.3})", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    MirrorDamageComponent mirror;
    modules::damage::read_mirror_damage_component(mirror, kBarrelPrefix, barrel_config(c.section));
    EXPECT_EQ(mirror.value, c.expected);
  }
}

// Item names match whatever their case. Unlike a creature's weapon, a missing item does not mean
// "none" but leaves a Sword.
TEST(BuiltInShieldSettings, ItemNameOrSword) {
  struct Case {
    const char* section;
    modules::inventory::ItemType expected;
  };
  const Case cases[] = {
      {R"({})", modules::inventory::item::Sword},
      {R"({"shield": {"item": "simpleshield"}})", modules::inventory::item::SimpleShield},
      {R"({"shield": {"item": "SimpleShield"}})", modules::inventory::item::SimpleShield},
      {R"({"shield": {"item": "no such shield"}})", modules::inventory::item::Sword},
      {R"({"shield": {"item": ""}})", modules::inventory::item::Sword},
      {R"({"shield": {"item": ["simpleshield"]}})", modules::inventory::item::Sword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    BuiltInShieldComponent shield;
    modules::damage::read_builtin_shield_component(shield, kBarrelPrefix, barrel_config(c.section));
    EXPECT_EQ(shield.item, c.expected);
  }
}

// The unusable radius sits between good keys: it stays 0.0 while damage, push, the chance and the
// table are still stored.
TEST(ExplosionSettings, EachKeyStandsAlone) {
  ExplosionComponent explosion;
  modules::damage::read_explosion_component(
      explosion, kBarrelPrefix,
      barrel_config(R"({"explosion": {"damage": 80, "radius": "blast", "push": 2.5, "ignore_shield_chance": 0.75,
                                  "tag_mul": {"Buildings": 4.0}}})"));
  EXPECT_EQ(explosion.damage, 80.0f);
  EXPECT_EQ(explosion.radius, 0.0f);
  EXPECT_EQ(explosion.push, 2.5f);
  EXPECT_EQ(explosion.ignore_shield_chance, 0.75f);
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(explosion.tag_mul, (TagMultipliers{{Tag::Buildings, 4.0f}}));
}

TEST(ExplosionSettings, UnreadableTagTableKeepsThePresetTable) {
  const char* sections[] = {
      R"({"explosion": {}})",
      R"({"explosion": {"tag_mul": [4.0]}})",
      R"({"explosion": {"tag_mul": {"buildings": "lots"}}})",
  };
  for (const char* section : sections) {
    SCOPED_TRACE(section);
    ExplosionComponent explosion;
    // A non-empty preset is needed: against a default table, "kept" and "cleared" could look the
    // same.
    explosion.tag_mul = {{Tag::Units, 9.0f}};
    modules::damage::read_explosion_component(explosion, kBarrelPrefix, barrel_config(section));
    EXPECT_EQ(explosion.tag_mul, (TagMultipliers{{Tag::Units, 9.0f}}));
  }
}

// Unlike an unreadable table, a bad tag name is not swallowed by the explosion reader. The key
// joins the prefix, the section and the field, so the message leads to the exact setting.
TEST(ExplosionSettings, UnknownTagNameThrowsNamingTheFullKey) {
  ExplosionComponent explosion;
  try {
    modules::damage::read_explosion_component(explosion, kBarrelPrefix,
                                              barrel_config(R"({"explosion": {"tag_mul": {"unicorns": 2.0}}})"));
    FAIL() << "no SettingsError";
  } catch (const settings::SettingsError& error) {
    EXPECT_EQ(error.key(), "entities.barrel.explosion.tag_mul");
  }
}

}  // namespace combat_settings_cases
}  // namespace velmoran
