// The projectile kinds' settings reader: defaults, names in any case for the
// mode and damage kind, item names, and the two action entries.
#include "modules/bullet/settings.h"

#include <gtest/gtest.h>

#include "core/argconfig/config_json.h"
#include "support/entity_settings.h"

namespace velmoran::modules::bullet {
namespace settings_cases {

BulletComponent read(const std::string& section) {
  return testing::read_section<BulletComponent>(&read_bullet_settings, "boomerang", section);
}

TEST(BulletSettings, DefaultsWithoutAnyKey) {
  const auto b = read("{}");
  EXPECT_EQ(b.critical_chance, 0.0f);
  EXPECT_EQ(b.angular_speed, 0.0f);
  EXPECT_EQ(b.movement_mode, MovementMode::Normal);
  EXPECT_EQ(b.return_type, inventory::item::Sword);
  EXPECT_EQ(b.tag, damage::DamageKind::melee);
  EXPECT_FALSE(b.collider);
  EXPECT_FALSE(b.death);
  EXPECT_EQ(b.item, inventory::kNoItem);
}

TEST(BulletSettings, ConfiguredValuesAndWhatIsRefused) {
  struct Case {
    const char* section;
    MovementMode mode;
    damage::DamageKind tag;
    float critical_chance;
  };
  const Case cases[] = {
      {R"({"bullet": {"movement_mode": "boomerang", "tag": "range", "critical_chance": 1}})", MovementMode::Boomerang,
       damage::DamageKind::range, 1.0f},
      {R"({"bullet": {"movement_mode": "Boomerang", "tag": "RANGE", "critical_chance": "high"}})",
       MovementMode::Boomerang, damage::DamageKind::range, 0.0f},
      {R"({"bullet": {"movement_mode": "spiral", "tag": "poison"}})", MovementMode::Normal, damage::DamageKind::melee,
       0.0f},
      {R"({"bullet": {"movement_mode": "boomerangs", "tag": "ranged"}})", MovementMode::Normal,
       damage::DamageKind::melee, 0.0f},
      {R"({"bullet": {"movement_mode": 1, "tag": 2}})", MovementMode::Normal, damage::DamageKind::melee, 0.0f},
  };
  for (const Case& c : cases) {
    const auto b = read(c.section);
    EXPECT_EQ(b.movement_mode, c.mode) << c.section;
    EXPECT_EQ(b.tag, c.tag) << c.section;
    EXPECT_EQ(b.critical_chance, c.critical_chance) << c.section;
  }
  EXPECT_EQ(read(R"({"bullet": {"return_type": "log", "angular_speed": -3.5}})").return_type, inventory::item::Log);
  EXPECT_EQ(read(R"({"bullet": {"angular_speed": -3.5}})").angular_speed, -3.5f) << "stored unchanged";
  EXPECT_EQ(read(R"({"bullet": {"return_type": "dragon"}})").return_type, inventory::item::Sword);
}

TEST(BulletSettings, ActionEntries) {
  const auto b = read(R"({"bullet": {"death": {"action": "spawn"},
                                     "collider": {"action": "buff", "args": {"buff": "slowdown", "time": 2}}}})");
  ASSERT_TRUE(b.death);
  EXPECT_EQ(b.death->action, "spawn");
  EXPECT_FALSE(b.death->args) << "no args read as nil";
  ASSERT_TRUE(b.collider);
  EXPECT_EQ(b.collider->action, "buff");
  ASSERT_TRUE(b.collider->args);
  EXPECT_TRUE(b.collider->args->is_table());

  BulletComponent preset;
  preset.death = ActionEntry{"drop", nullptr};
  const auto kept = testing::read_section<BulletComponent>(&read_bullet_settings, "arrow",
                                                          R"({"bullet": {"death": {"action": 5}}})", preset);
  ASSERT_TRUE(kept.death) << "an unreadable entry keeps the field";
  EXPECT_EQ(kept.death->action, "drop");
}

}  // namespace settings_cases
}  // namespace velmoran::modules::bullet
