// The hat filter: the target's hat, then the attacker's, and the reflected
// hits appended when the run ends.
#include "modules/hats/systems/hatfilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/argconfig/config.h"
#include "modules/hats/settings.h"
#include "modules/hats/hat_world.h"

namespace velmoran::modules::hats {
namespace {

using damage::DamageEvent;
using damage::DamageKind;
using damage::testing::HatWorld;
namespace item = inventory::item;
using tags::Tag;

Config hat_filter_config() {
  return *Config::from_json_text(R"({"hats": {
      "ragehat": {"max_add_damage_percent": 0.5}, "bonehat": {"damage_reduce": 0.8},
      "spikehat": {"mirror_damage": 0.3}, "cactushat": {"mirror_damage": 0.2},
      "vampirehat": {"mirror_restore": 0.5}, "bearhat": {"damage_increase": 1.2},
      "harleywig": {"hand_damage_increase": 1.5, "hand_damage_push_increase": 5.0},
      "monsterhunter": {"attack_mul": 1.5, "defence_mul": 0.5}, "polarhat": {"damage_mul": 1.3},
      "harlequinhat": {"ranged_damage_reduce": 0.5}}})");
}

struct HatFilterWorld : HatWorld {
  HatDamageFilterSystem system{hat_filter_config()};
  ecs::Entity a, b;  // attacker and target
  HatFilterWorld() {
    prepare<HatDamageFilterSystem>();
    a = receiver();
    b = receiver();
  }
  DamageEvent& strike(float damage = 10.0f) {
    DamageEvent& hit = this->hit(a, b, damage);
    hit.power = 2.0f;
    hit.push = 4.0f;
    hit.item = item::Sword;
    hit.tag = DamageKind::melee;
    return hit;
  }
};

TEST(HatFilter, ScalingHatsOfEitherSide) {
  struct Case {
    const char* name;
    std::optional<inventory::ItemType> target_hat, attacker_hat;
    DamageKind kind;
    inventory::ItemType weapon;
    float damage, power, push;
  };
  const Case cases[] = {
      {"bone hat", item::BoneHat, {}, DamageKind::melee, item::Sword, 8.0f, 2.0f, 4.0f},
      {"harlequin against a ranged hit", item::HarlequinHat, {}, DamageKind::range, item::Sword, 5.0f, 2.0f, 4.0f},
      {"harlequin against a melee hit", item::HarlequinHat, {}, DamageKind::melee, item::Sword, 10.0f, 2.0f, 4.0f},
      {"bear hat", {}, item::BearHat, DamageKind::melee, item::Sword, 12.0f, 2.4f, 4.0f},
      {"harley wig, bare hand", {}, item::HarleyWig, DamageKind::melee, item::Hand, 15.0f, 3.0f, 9.0f},
      {"harley wig, weapon", {}, item::HarleyWig, DamageKind::melee, item::Sword, 10.0f, 2.0f, 4.0f},
      {"polar hat, polar sword", {}, item::PolarHat, DamageKind::melee, item::PolarSword, 13.0f, 2.6f, 4.0f},
      {"polar hat, polar bow", {}, item::PolarHat, DamageKind::range, item::PolarBow, 13.0f, 2.6f, 4.0f},
      {"polar hat, other weapon", {}, item::PolarHat, DamageKind::melee, item::Sword, 10.0f, 2.0f, 4.0f},
      {"bone hat on the attacker does nothing", {}, item::BoneHat, DamageKind::melee, item::Sword, 10.0f, 2.0f, 4.0f},
      {"bone defends, bear attacks", item::BoneHat, item::BearHat, DamageKind::melee, item::Sword, 9.6f, 2.4f, 4.0f},
  };
  for (const Case& c : cases) {
    HatFilterWorld w;
    if (c.target_hat) w.wear(w.b, *c.target_hat);
    if (c.attacker_hat) w.wear(w.a, *c.attacker_hat);
    DamageEvent& hit = w.strike();
    hit.tag = c.kind;
    hit.item = c.weapon;
    w.system.run(w.world);
    ASSERT_EQ(w.events().size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].power, c.power) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].push, c.push) << c.name;
  }
}

TEST(HatFilter, SpikedAndCactusHatsSendAShareBack) {
  struct Case {
    const char* name;
    inventory::ItemType hat;
    DamageKind kind;
    float taken, reflected;
  };
  const Case cases[] = {
      {"spike hat, sword 10", item::SpikeHat, DamageKind::melee, 10.0f, 3.0f},
      {"cactus hat", item::CactusHat, DamageKind::melee, 10.0f, 2.0f},
      {"flower cactus, melee", item::FlowerCactusHat, DamageKind::melee, 10.0f, 2.0f},
      {"flower cactus, fire: nothing taken, nothing reflected", item::FlowerCactusHat, DamageKind::fire, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    HatFilterWorld w;
    w.wear(w.b, c.hat);
    w.strike().tag = c.kind;
    w.system.run(w.world);
    ASSERT_EQ(w.events().size(), 2u) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.taken) << c.name;
    const DamageEvent& back = w.events()[1];
    EXPECT_EQ(back.from, w.b) << c.name;
    EXPECT_EQ(back.to, w.a) << c.name;
    EXPECT_FLOAT_EQ(back.damage, c.reflected) << c.name;
    // Everything else of the hit goes back as it was.
    EXPECT_FLOAT_EQ(back.push, 4.0f) << c.name;
    EXPECT_FLOAT_EQ(back.power, 2.0f) << c.name;
    EXPECT_EQ(back.tag, c.kind) << c.name;
    EXPECT_EQ(back.item, item::Sword) << c.name;
  }
}

TEST(HatFilter, ReflectionsAreAppendedInOrderAndNotVisitedByTheSameRun) {
  HatFilterWorld w;
  w.wear(w.a, item::SpikeHat);
  w.wear(w.b, item::CactusHat);
  w.strike(10.0f);                       // a -> b: b's cactus answers with 2
  w.hit(w.b, w.a, 20.0f);                // b -> a: a's spikes answer with 6
  w.hit(w.b, w.b, 50.0f);                // self-inflicted: untouched, no answer
  w.system.run(w.world);
  ASSERT_EQ(w.events().size(), 5u);
  EXPECT_EQ(w.events()[3].from, w.b);
  EXPECT_FLOAT_EQ(w.events()[3].damage, 2.0f);
  EXPECT_EQ(w.events()[4].from, w.a);
  EXPECT_FLOAT_EQ(w.events()[4].damage, 6.0f);
  EXPECT_FLOAT_EQ(w.events()[2].damage, 50.0f);

  // A later run sees the reflections like any hit.
  w.events().erase(w.events().begin(), w.events().begin() + 3);
  w.system.run(w.world);
  EXPECT_EQ(w.events().size(), 4u);
}

TEST(HatFilter, MonsterHunterHatAgainstAndOnEnemies) {
  struct Case {
    const char* name;
    bool attacker_hat, target_hat, attacker_enemy, target_enemy;
    float damage;
  };
  const Case cases[] = {
      {"both wear it, both enemies: defence, then attack", true, true, true, true, 7.5f},
      {"target wears it against an enemy", false, true, true, false, 5.0f},
      {"target wears it against a non-enemy", false, true, false, true, 10.0f},
      {"attacker wears it on an enemy", true, false, false, true, 15.0f},
      {"attacker wears it on a non-enemy", true, false, true, false, 10.0f},
  };
  for (const Case& c : cases) {
    HatFilterWorld w;
    if (c.attacker_hat) w.wear(w.a, item::MonsterHunterHat);
    if (c.target_hat) w.wear(w.b, item::MonsterHunterHat);
    w.tag(w.a, c.attacker_enemy ? std::initializer_list<Tag>{Tag::Enemies} : std::initializer_list<Tag>{});
    w.tag(w.b, c.target_enemy ? std::initializer_list<Tag>{Tag::Enemies} : std::initializer_list<Tag>{});
    w.strike();
    w.system.run(w.world);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].power, c.damage / 5.0f) << c.name;
  }
}

TEST(HatFilter, RageHatGrowsWithTheWearersWounds) {
  struct Case {
    const char* name;
    float health, max_health;
    bool with_health;
    float damage;
  };
  const Case cases[] = {
      {"full health", 100.0f, 100.0f, true, 10.0f},
      {"half health", 50.0f, 100.0f, true, 12.5f},
      {"health 0 of 100", 0.0f, 100.0f, true, 15.0f},
      {"maximum 0: no share, no bonus", 0.0f, 0.0f, true, 10.0f},
      {"negative maximum", 10.0f, -5.0f, true, 10.0f},
      {"no health", 0.0f, 0.0f, false, 10.0f},
  };
  for (const Case& c : cases) {
    HatFilterWorld w;
    w.wear(w.a, item::RageHat);
    if (c.with_health) {
      w.world.get_mut<health::HealthComponent>(w.a)->health.value = c.health;
      w.world.get_mut<health::HealthComponent>(w.a)->max_health.value = c.max_health;
    } else {
      w.world.remove<health::HealthComponent>(w.a);
    }
    w.strike();
    w.system.run(w.world);
    EXPECT_FALSE(std::isnan(w.events()[0].damage)) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].power, 2.0f) << c.name;
  }
}

TEST(HatFilter, VampireHatHealsFromStrangeCharactersUpToTheMaximum) {
  struct Case {
    const char* name;
    bool character, team_mate;
    float health_before, health_after;
  };
  const Case cases[] = {
      {"stranger character", true, false, 50.0f, 55.0f},
      {"capped at the maximum", true, false, 98.0f, 100.0f},
      {"a building (no characters tag)", false, false, 50.0f, 50.0f},
      {"a team mate", true, true, 50.0f, 50.0f},
  };
  for (const Case& c : cases) {
    HatFilterWorld w;
    w.wear(w.a, item::VampireHat);
    auto& health = *w.world.get_mut<health::HealthComponent>(w.a);
    health.health.value = c.health_before;
    health.health.dirty = false;
    if (c.character) w.tag(w.b, {Tag::Characters});
    if (c.team_mate) w.same_team({w.a, w.b});
    w.strike();
    w.system.run(w.world);
    EXPECT_FLOAT_EQ(w.health_of(w.a), c.health_after) << c.name;
    EXPECT_EQ(w.world.get<health::HealthComponent>(w.a)->health.dirty, c.health_after != c.health_before) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].damage, 10.0f) << c.name;
  }
}

TEST(HatFilter, SelfInflictedHitsAndBareHeadsPassUntouched) {
  HatFilterWorld w;
  w.wear(w.a, item::SpikeHat);
  w.hit(w.a, w.a, 10.0f);
  const ecs::Entity bare = w.attacker();  // no inventory
  w.hit(bare, w.b, 10.0f);
  w.system.run(w.world);
  ASSERT_EQ(w.events().size(), 2u);
  EXPECT_FLOAT_EQ(w.events()[0].damage, 10.0f);
  EXPECT_FLOAT_EQ(w.events()[1].damage, 10.0f);
}

TEST(HatFilter, MissingSettingsCountAsZero) {
  HatFilterWorld w;
  HatDamageFilterSystem bare{*Config::from_json_text("{}")};
  w.wear(w.b, item::BoneHat);
  w.strike();
  bare.run(w.world);
  EXPECT_FLOAT_EQ(w.events()[0].damage, 0.0f);  // a missing bone-hat factor makes the wearer immune
}

}  // namespace
}  // namespace velmoran::modules::hats
