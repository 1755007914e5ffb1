// The health, regeneration and stamina readers: which key fills which field,
// what a missing or unusable value leaves, and how replicated fields end up.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config.h"
#include "support/entity_settings.h"
#include "modules/health/settings.h"
#include "modules/regeneration/settings.h"
#include "modules/stamina/settings.h"

namespace velmoran {
namespace vitals_settings_cases {

using modules::health::HealthComponent;
using modules::regeneration::RegenerationComponent;
using modules::stamina::StaminaComponent;

constexpr const char* kPrefix = "entities.player";

// The given JSON becomes the settings of the "player" kind, so kPrefix has to name that same kind
// for a reader to find anything in it.
Config config_of(const std::string& section) { return testing::entity_section_config("player", section); }

// One key has to fill health and max_health alike. Each case checks value and flags together: the
// section with "150" must leave both fields at 150, set and clean, while "lots" must leave them at
// the preset 7, not set and dirty, as if the reader had not run.
TEST(HealthSettings, StartHealthFillsBothFieldsSetAndClean) {
  struct Case {
    const char* section;
    float expected;  // both fields
    bool read;       // the reader stored a value
  };
  // A number or a string that holds one is read. Other text, a list, an object, a section that is
  // not an object and the right key under another section all count as missing.
  const Case cases[] = {
      {R"({})", 7.0f, false},
      {R"({"health": {}})", 7.0f, false},
      {R"({"health": {"start_health": 150}})", 150.0f, true},
      {R"({"health": {"start_health": 12.5}})", 12.5f, true},
      {R"({"health": {"start_health": "150"}})", 150.0f, true},  // as from an environment override
      {R"({"health": {"start_health": "lots"}})", 7.0f, false},
      {R"({"health": {"start_health": [150]}})", 7.0f, false},
      {R"({"health": {"start_health": {"value": 150}}})", 7.0f, false},
      {R"({"health": 150})", 7.0f, false},
      {R"({"exp": {"start_health": 150}})", 7.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    HealthComponent health;
    // A preset that differs from what the reader writes, so every flag it sets shows.
    health.health = {7.0f, false, true};
    health.max_health = {7.0f, false, true};
    modules::health::read_health_component(health, kPrefix, config_of(c.section));
    for (const auto* field : {&health.health, &health.max_health}) {
      EXPECT_EQ(field->value, c.expected);
      EXPECT_EQ(field->is_setted, c.read ? true : false);
      EXPECT_EQ(field->dirty, c.read ? false : true);
    }
  }
}

// The fields of a new HealthComponent start at 0, set and clean, and a reader that finds no key
// must leave them so. The cases above cannot show this, since they overwrite that state first.
TEST(HealthSettings, KindWithoutHealthSectionKeepsTheSetCleanPreset) {
  HealthComponent health;
  modules::health::read_health_component(health, kPrefix, config_of(R"({})"));
  for (const auto* field : {&health.health, &health.max_health}) {
    EXPECT_EQ(field->value, 0.0f);
    EXPECT_TRUE(field->is_setted);
    EXPECT_FALSE(field->dirty);
  }
}

// The three calls share one component, so their order matters: the first two must leave the 0 in
// place, and only then does the 150 after the third prove that the mixed-case prefix was matched.
TEST(HealthSettings, PrefixIsUsedAsGiven) {
  const Config config = config_of(R"({"health": {"start_health": 150}})");
  // The braces give value, is_setted and dirty in that order, for health and then for max_health.
  HealthComponent health{{0.0f, true, false}, {0.0f, true, false}};
  modules::health::read_health_component(health, "entities.spider", config);
  EXPECT_EQ(health.max_health.value, 0.0f);
  modules::health::read_health_component(health, "entities.player.", config);  // no separator is added
  EXPECT_EQ(health.max_health.value, 0.0f);
  modules::health::read_health_component(health, "ENTITIES.Player", config);  // keys compare lower-case
  EXPECT_EQ(health.max_health.value, 150.0f);
}

// The literals are compared exactly. 0.1 as a double and 0.1f are different numbers, so a timeout
// that passed through a float on its way would fail the first check.
TEST(RegenerationSettings, TimeoutKeepsDoublePrecisionAndSpeedRoundsToFloat) {
  RegenerationComponent regeneration;
  modules::regeneration::read_regeneration_component(
      regeneration, kPrefix, config_of(R"({"regeneration": {"timeout": 0.1, "speed": 0.1}})"));
  EXPECT_EQ(regeneration.timeout, 0.1);
  EXPECT_EQ(regeneration.speed, 0.1f);

  // This reads into the same component again, now without a speed. The speed from the first read
  // must survive, because a read only overlays the keys it finds and resets nothing.
  modules::regeneration::read_regeneration_component(
      regeneration, kPrefix, config_of(R"({"regeneration": {"timeout": 2.5}})"));
  EXPECT_EQ(regeneration.timeout, 2.5);
  EXPECT_EQ(regeneration.speed, 0.1f);
}

// Each field stands or falls alone. With timeout 3 and speed "fast" the result is 3.0 and the
// preset 0.5; with "3.5" and true it is 3.5 and again 0.5, as a boolean is not taken for the
// number 1.
TEST(RegenerationSettings, UnusableKeyLeavesOnlyItsOwnField) {
  struct Case {
    const char* section;
    double timeout;
    float speed;
  };
  const Case cases[] = {
      {R"({})", 4.0, 0.5f},
      {R"({"regeneration": {"timeout": [1], "speed": 0.25}})", 4.0, 0.25f},
      {R"({"regeneration": {"timeout": 3, "speed": "fast"}})", 3.0, 0.5f},
      {R"({"regeneration": {"timeout": "3.5", "speed": true}})", 3.5, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // Made anew for each case, so that a value read by an earlier case cannot pass for a kept
    // preset.
    RegenerationComponent regeneration{4.0, 0.5f};
    modules::regeneration::read_regeneration_component(regeneration, kPrefix, config_of(c.section));
    EXPECT_EQ(regeneration.timeout, c.timeout);
    EXPECT_EQ(regeneration.speed, c.speed);
  }
}

// The eight settings all have different numbers, so two keys that filled each other's fields would
// show. max_stamina is the one key that fills two fields, the current value and the maximum.
TEST(StaminaSettings, EveryKeyFillsItsOwnField) {
  StaminaComponent stamina;
  // Both runtime fields get values that differ from their counterparts in the section, 50 and
  // false, so a reader that took those keys would be caught.
  stamina.last_spend_time = 9.0;
  stamina.low_mode = true;
  modules::stamina::read_stamina_component(stamina, kPrefix, config_of(R"({"stamina": {
      "max_stamina": 100, "restore_timeout": 1.1, "low_mode_restore_timeout": 2.2, "restore_speed": 0.3,
      "low_threshold": 0.4, "move_decrease_speed": 5, "movement_slowdown": 0.6, "weapon_slowdown": 0.7,
      "last_spend_time": 50, "low_mode": false}})"));
  EXPECT_EQ(stamina.stamina.value, 100.0f);
  EXPECT_EQ(stamina.max_stamina.value, 100.0f);
  EXPECT_TRUE(stamina.stamina.is_setted && stamina.max_stamina.is_setted);
  EXPECT_FALSE(stamina.stamina.dirty || stamina.max_stamina.dirty);
  // The two timeouts are compared as doubles and the settings after them as floats, so a change of
  // a field's type can break these exact comparisons.
  EXPECT_EQ(stamina.restore_timeout, 1.1);
  EXPECT_EQ(stamina.low_mode_restore_timeout, 2.2);
  EXPECT_EQ(stamina.restore_speed, 0.3f);
  EXPECT_EQ(stamina.low_threshold, 0.4f);
  EXPECT_EQ(stamina.move_decrease_speed, 5.0f);
  EXPECT_EQ(stamina.movement_slowdown, 0.6f);
  EXPECT_EQ(stamina.weapon_slowdown, 0.7f);
  // Runtime state is never read from the settings.
  EXPECT_EQ(stamina.last_spend_time, 9.0);
  EXPECT_TRUE(stamina.low_mode);
}

// Three separate components are used, for a single key, an unusable key and no keys, so that no
// result leans on an earlier read.
TEST(StaminaSettings, MissingAndUnusableKeysKeepPresets) {
  StaminaComponent only_max;
  modules::stamina::read_stamina_component(only_max, kPrefix, config_of(R"({"stamina": {"max_stamina": 100}})"));
  EXPECT_EQ(only_max.stamina.value, 100.0f);
  EXPECT_EQ(only_max.max_stamina.value, 100.0f);
  EXPECT_EQ(only_max.restore_timeout, 0.0);
  EXPECT_EQ(only_max.low_mode_restore_timeout, 0.0);
  EXPECT_EQ(only_max.restore_speed, 0.0f);
  EXPECT_EQ(only_max.low_threshold, 0.0f);
  EXPECT_EQ(only_max.move_decrease_speed, 0.0f);
  EXPECT_EQ(only_max.movement_slowdown, 0.0f);
  EXPECT_EQ(only_max.weapon_slowdown, 0.0f);

  // A list for one key leaves that field alone and the keys after it are still read.
  StaminaComponent list_speed;
  // A preset other than 0 tells a field left alone from one that was reset to 0.
  list_speed.restore_speed = 0.25f;
  modules::stamina::read_stamina_component(
      list_speed, kPrefix, config_of(R"({"stamina": {"restore_speed": [1, 2], "weapon_slowdown": 0.5}})"));
  EXPECT_EQ(list_speed.restore_speed, 0.25f);
  EXPECT_EQ(list_speed.weapon_slowdown, 0.5f);

  // With no stamina section even the two replicated fields keep their starting state, which is 0,
  // set and clean.
  StaminaComponent none;
  modules::stamina::read_stamina_component(none, kPrefix, config_of(R"({})"));
  EXPECT_EQ(none.max_stamina.value, 0.0f);
  EXPECT_TRUE(none.max_stamina.is_setted);
  EXPECT_FALSE(none.max_stamina.dirty);
}

}  // namespace vitals_settings_cases
}  // namespace velmoran
