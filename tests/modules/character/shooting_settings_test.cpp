// The settings of shooting and throwing on foot: each key into its field, 0
// for a key that is absent or no number, and a value for every key in the
// bundled settings.
#include "modules/character/shooting_settings.h"

#include <gtest/gtest.h>

#include "core/argconfig/config_loader.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::character {
namespace shooting_settings_cases {

// Both readers take the same document, so a key they share, such as the shooter hat's damage
// factor, has to come out equal in the two records.
TEST(ShootingSettings, EachKeyFillsItsFieldAndAMissingOrBadKeyGivesZero) {
  // The document mixes good and bad input on purpose: "1.25" is a number written as text and still
  // counts, "far" is text that cannot be read as a number, and the buffs section and the magic hat
  // are left out.
  const Config config = Config::from_json_text(R"({
    "hats": {"shooterhat": {"ranged_damage_increase": 1.5},
             "pinkshooterhat": {"ranged_damage_increase": "1.25"},
             "sniperhat": {"speed_increase": 2, "distance_increase": "far"},
             "christmashat": {"snowball_damage_increase": 3},
             "eaglehat": {"decrease_stamina_multiplier": 0.5}},
    "skills": {"stamina": {"decrease_stamina_multiplier": 0.8}}})")
                            .value();
  const ShootingSettings shooting = read_shooting_settings(config);
  EXPECT_FLOAT_EQ(shooting.shooter_hat_damage, 1.5f);
  EXPECT_FLOAT_EQ(shooting.pink_shooter_hat_damage, 1.25f);
  EXPECT_FLOAT_EQ(shooting.sniper_hat_speed, 2.0f);
  // "far" costs only its own field: the speed beside it in the same hat object still reads as 2.
  EXPECT_FLOAT_EQ(shooting.sniper_hat_distance, 0.0f);
  EXPECT_FLOAT_EQ(shooting.stamina.eagle_hat, 0.5f);
  EXPECT_FLOAT_EQ(shooting.stamina.skill, 0.8f);
  // Here the whole buffs object is absent, not just its last key, and the lookup still ends in 0
  // instead of an error.
  EXPECT_FLOAT_EQ(shooting.stamina.buff, 0.0f);
  EXPECT_FLOAT_EQ(shooting.stamina.magic_hat, 0.0f);

  const ThrowingSettings throwing = read_throwing_settings(config);
  EXPECT_FLOAT_EQ(throwing.shooter_hat_damage, 1.5f);
  EXPECT_FLOAT_EQ(throwing.pink_shooter_hat_damage, 1.25f);
  EXPECT_FLOAT_EQ(throwing.snowball_hat_damage, 3.0f);
  EXPECT_FLOAT_EQ(throwing.stamina.eagle_hat, 0.5f);

  // With an empty object each path already fails at its first step.
  const ShootingSettings empty = read_shooting_settings(Config::from_json_text("{}").value());
  EXPECT_FLOAT_EQ(empty.shooter_hat_damage, 0.0f);
  EXPECT_FLOAT_EQ(empty.sniper_hat_speed, 0.0f);
}

// The seat record reads its six keys; no sniper or christmas hat counts there.
TEST(ShootingSettings, TheSeatRecordReadsSixKeysAndAMissingOrBadKeyGivesZero) {
  // Two ways to a zero are covered: the magic hat has a value that is no number, while the eagle
  // hat is absent.
  const Config config = Config::from_json_text(R"({
    "hats": {"shooterhat": {"ranged_damage_increase": 1.5},
             "pinkshooterhat": {"ranged_damage_increase": 1.25},
             "magichat": {"decrease_stamina_multiplier": "no number"}},
    "buffs": {"stamina": {"decrease_stamina_multiplier": 0.4}},
    "skills": {"stamina": {"decrease_stamina_multiplier": 0.8}}})")
                            .value();
  const TransportShootingSettings seat = read_transport_shooting_settings(config);
  EXPECT_FLOAT_EQ(seat.stamina.skill, 0.8f);
  EXPECT_FLOAT_EQ(seat.shooter_hat_damage, 1.5f);
  EXPECT_FLOAT_EQ(seat.pink_shooter_hat_damage, 1.25f);
  EXPECT_FLOAT_EQ(seat.stamina.buff, 0.4f);
  EXPECT_FLOAT_EQ(seat.stamina.magic_hat, 0.0f);
  EXPECT_FLOAT_EQ(seat.stamina.eagle_hat, 0.0f);
}

// The readers turn a missing key into 0 without an error, so a misspelt key in the settings would
// go unnoticed there. This test looks the keys up directly to make such a gap visible.
TEST(ShootingSettings, TheBundledSettingsGiveEveryKeyAValue) {
  // The path is relative, so the test has to run from a directory that has the settings directory
  // beside it.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  for (const char* key : {"hats.shooterhat.ranged_damage_increase", "hats.pinkshooterhat.ranged_damage_increase",
                          "hats.sniperhat.speed_increase", "hats.sniperhat.distance_increase",
                          "hats.christmashat.snowball_damage_increase"}) {
    EXPECT_TRUE(bundled->get_f64(key)) << key;
  }
}

// The bundled items hold one item of each ranged action kind, read whole.
TEST(ShootingSettings, TheBundledItemsHoldEachRangedActionKind) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  auto database = inventory::load_items_database(*bundled);
  ASSERT_TRUE(database) << database.error();
  namespace item = inventory::item;
  using Kind = inventory::ItemActionKind;
  // The arrow is the counterexample: it is ammunition, with no action of its own, so its kind is
  // none.
  const std::pair<inventory::ItemType, Kind> expected[] = {{item::Bow, Kind::rangedweapon},
                                                           {item::PolarBow, Kind::triplebulletweapon},
                                                           {item::ThrowingKnife, Kind::throwingweapon},
                                                           {item::GrapplingHook, Kind::grappling},
                                                           {item::Arrow, Kind::none}};
  // `kind` is the item type to look up; the expected action kind is `action`.
  for (const auto& [kind, action] : expected) {
    const inventory::ItemInfo* info = inventory::find_item_info(*database, kind);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(info, nullptr) << kind;
    EXPECT_EQ(info->item_action.kind, action) << kind;
  }
  // The lookup result is dereferenced unchecked, which relies on the loop above having found the
  // bow; keep this after the loop and the bow in its list. The requested action type has to match
  // the bow's kind, rangedweapon.
  EXPECT_EQ(inventory::find_item_info(*database, item::Bow)->item_action.get<inventory::RangedWeaponAction>()
                ->bullet_item_type,
            item::Arrow);
}

}  // namespace shooting_settings_cases
}  // namespace velmoran::modules::character
