// The contact-damage settings reader: defaults, the shared timeout key, exact
// damage kind names, the chance action, and tag names that stop start-up.
#include "modules/collisiondamage/settings.h"

#include <gtest/gtest.h>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "support/entity_settings.h"

namespace velmoran::modules::collisiondamage {
namespace settings_cases {

CollisionDamageComponent read(const std::string& section) {
  return testing::read_section<CollisionDamageComponent>(
      [](CollisionDamageComponent& c, std::string_view prefix, const Config& config) {
        read_collision_damage_settings(c, config, prefix);
      },
      "woodspikes", section);
}

TEST(CollisionDamageSettings, DefaultsWithoutAnyKey) {
  const auto c = read("{}");
  EXPECT_EQ(c.damage, 1.0f);
  EXPECT_EQ(c.timer, 1.0);
  EXPECT_EQ(c.timeout, 1.0);
  EXPECT_EQ(c.fire_chance, 0.0f);
  EXPECT_EQ(c.push, 0.0f);
  EXPECT_EQ(c.percent_damage, 0.0f);
  EXPECT_EQ(c.tag, damage::DamageKind::collision);
  EXPECT_FALSE(c.action);
  EXPECT_TRUE(c.tag_mul.empty());
  EXPECT_TRUE(c.ignore_tags.empty());
}

TEST(CollisionDamageSettings, ConfiguredValues) {
  const auto c = read(R"({"collision_damage": {
      "timeout": 0.25, "damage": 5, "percent_damage": 0.1, "push": 3, "fire_chance": 0.5, "tag": "trap",
      "tag_mul": {"buildings": 2.5}, "ignore_tags": ["units", "Characters"],
      "action": "buff", "args": {"buff": "fire"}, "chance": 0.2}})");
  EXPECT_EQ(c.timer, 0.25);
  EXPECT_EQ(c.timeout, 0.25);
  EXPECT_EQ(c.damage, 5.0f);
  EXPECT_FLOAT_EQ(c.percent_damage, 0.1f);
  EXPECT_EQ(c.push, 3.0f);
  EXPECT_EQ(c.fire_chance, 0.5f);
  EXPECT_EQ(c.tag, damage::DamageKind::trap);
  EXPECT_EQ(c.tag_mul.at(tags::Tag::Buildings), 2.5f);
  EXPECT_EQ(c.ignore_tags, (std::vector{tags::Tag::Units, tags::Tag::Characters}));
  ASSERT_TRUE(c.action);
  EXPECT_EQ(c.action->action, "buff");
  EXPECT_FLOAT_EQ(c.action->chance, 0.2f);
  ASSERT_TRUE(c.action->args);
  EXPECT_TRUE(c.action->args->is_table());
}

TEST(CollisionDamageSettings, UnreadableValuesKeepTheField) {
  for (const char* section : {R"({"collision_damage": {"tag": "Melee"}})", R"({"collision_damage": {"tag": "poison"}})",
                              R"({"collision_damage": {"damage": "lots", "timeout": [1]}})",
                              R"({"collision_damage": {"action": "buff", "chance": "often"}})",
                              R"({"collision_damage": {"chance": 1}})"}) {
    const auto c = read(section);
    EXPECT_EQ(c.tag, damage::DamageKind::collision) << section;
    EXPECT_EQ(c.damage, 1.0f) << section;
    EXPECT_EQ(c.timeout, 1.0) << section;
    EXPECT_FALSE(c.action) << section;
  }
  const auto no_chance = read(R"({"collision_damage": {"action": "spawn"}})");
  ASSERT_TRUE(no_chance.action);
  EXPECT_EQ(no_chance.action->chance, 0.0f);
  EXPECT_FALSE(no_chance.action->args);
}

TEST(CollisionDamageSettings, AnUnknownTagNameStopsStartUpNamingTheKey) {
  struct Case {
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {R"({"collision_damage": {"ignore_tags": ["units", "dragons"]}})", "entities.woodspikes.collision_damage.ignore_tags"},
      {R"({"collision_damage": {"tag_mul": {"dragons": 2}}})", "entities.woodspikes.collision_damage.tag_mul"},
  };
  for (const Case& c : cases) {
    try {
      read(c.section);
      ADD_FAILURE() << c.section;
    } catch (const settings::SettingsError& error) {
      EXPECT_EQ(error.key(), c.key);
    }
  }
}

}  // namespace settings_cases
}  // namespace velmoran::modules::collisiondamage
