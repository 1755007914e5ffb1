// The experience and skill filters.
#include <gtest/gtest.h>

#include "core/argconfig/config.h"
#include "modules/damage/damage_world.h"
#include "modules/skills/systems/experience_damage_filter.h"
#include "modules/skills/systems/skill_damage_filter.h"

namespace velmoran::modules::skills {
namespace {

using damage::testing::DamageWorld;
using tags::Tag;

// The three multipliers all differ, so each result below shows which skills were applied. value()
// throws if the text does not parse.
Config skill_settings() {
  return Config::from_json_text(R"({"skills": {"damage5": {"damage_mul": 1.5}, "damage10": {"damage_mul": 2},
                                               "building_defense": {"damage_mul": 0.25}}})")
      .value();
}

// A bonus is added to one: 10 x (1 + 0.5) = 15 for damage and 4 x (1 + 0.25) = 5 for power. A
// bonus of 0 therefore changes nothing.
TEST(ExperienceDamageFilter, BonusesScaleDamageAndPowerOfTheAttacker) {
  struct Case {
    float damage_bonus, power_bonus;
    float damage, power;
  };
  const Case cases[] = {{0.0f, 0.0f, 10.0f, 4.0f}, {0.5f, 0.25f, 15.0f, 5.0f}};
  for (const Case& c : cases) {
    DamageWorld w;
    w.prepare<ExperienceDamageFilterSystem>();
    const ecs::Entity from = w.attacker();
    experience::ExperienceComponent level;
    level.damage_bonus = c.damage_bonus;
    level.power_bonus = c.power_bonus;
    w.world.insert(from, level);
    const ecs::Entity to = w.receiver();
    w.hit(from, to, 10.0f).power = 4.0f;
    // The same pair the other way round: the bonus belongs to whoever strikes, so being hit by
    // someone without experience gains nothing.
    w.hit(to, from, 10.0f).power = 4.0f;  // the target has no experience
    w.hit(from, from, 10.0f).power = 4.0f;  // self-inflicted
    ExperienceDamageFilterSystem filter;
    filter.run(w.world);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage);
    EXPECT_FLOAT_EQ(w.events()[0].power, c.power);
    EXPECT_FLOAT_EQ(w.events()[1].damage, 10.0f);
    EXPECT_FLOAT_EQ(w.events()[2].damage, 10.0f);
    EXPECT_FLOAT_EQ(w.events()[2].power, 4.0f);
  }
}

// Skills combine by product and not by sum: 10 x 2 x 1.5 = 30. An empty skill list leaves the
// damage at 10.
TEST(SkillDamageFilter, DamageSkillsMultiplyTogether) {
  struct Case {
    std::vector<progression::Skill> skills;
    float damage;
  };
  const Case cases[] = {{{}, 10.0f}, {{kDamage5Skill}, 15.0f}, {{kDamage10Skill}, 20.0f},
                        {{kDamage10Skill, kDamage5Skill}, 30.0f}};
  for (const Case& c : cases) {
    DamageWorld w;
    w.prepare<SkillDamageFilterSystem>();
    const ecs::Entity from = w.attacker();
    w.world.insert(from, progression::SkillTreeComponent{.selected_skills = c.skills});
    const ecs::Entity to = w.receiver();
    w.hit(from, to, 10.0f).power = 4.0f;
    w.hit(from, from, 10.0f);
    SkillDamageFilterSystem filter(skill_settings());
    filter.run(w.world);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage);
    EXPECT_FLOAT_EQ(w.events()[0].power, 4.0f);  // never the power amount
    EXPECT_FLOAT_EQ(w.events()[1].damage, 10.0f);  // self-inflicted
  }
}

// The skill sits on the owner, not on the building or the attacker. A stranger's 10 becomes 10 x
// 0.25 = 2.5 only if the target is tagged as a building, has an owner and that owner has the
// skill; each other row takes away one of these or changes the attacker.
TEST(SkillDamageFilter, BuildingDefenceHoldsOffStrangersOnly) {
  struct Case {
    const char* name;
    // Used as an index into the who array below, so the two orders must stay the same.
    int attacker;  // 0 owner, 1 owner's team mate, 2 stranger
    bool owner_skilled;
    bool building_tag;
    bool owned;
    float damage;
  };
  const Case cases[] = {
      {"stranger", 2, true, true, true, 2.5f},
      {"owner", 0, true, true, true, 10.0f},
      {"team mate of the owner", 1, true, true, true, 10.0f},
      {"owner without the skill", 2, false, true, true, 10.0f},
      {"not a building", 2, true, false, true, 10.0f},
      {"building without owner", 2, true, true, false, 10.0f},
  };
  for (const Case& c : cases) {
    DamageWorld w;
    w.prepare<SkillDamageFilterSystem>();
    const ecs::Entity owner = w.receiver();
    const ecs::Entity mate = w.receiver();
    const ecs::Entity stranger = w.receiver();
    // The stranger is left out of the team, which is all that sets it apart from the mate.
    w.same_team({owner, mate});
    if (c.owner_skilled) {
      w.world.insert(owner, progression::SkillTreeComponent{.selected_skills = {kBuildingDefenseSkill}});
    }
    // child_of ties the building to its owner; a plain receiver has no owner to look up.
    const ecs::Entity building = c.owned ? w.child_of(owner) : w.receiver();
    if (c.building_tag) w.tag(building, {Tag::Buildings});
    const ecs::Entity who[] = {owner, mate, stranger};
    w.hit(who[c.attacker], building, 10.0f);
    SkillDamageFilterSystem filter(skill_settings());
    filter.run(w.world);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage) << c.name;
  }
}

TEST(SkillDamageFilter, ADeadOwnerProtectsNothing) {
  DamageWorld w;
  w.prepare<SkillDamageFilterSystem>();
  const ecs::Entity owner = w.receiver();
  w.world.insert(owner, progression::SkillTreeComponent{.selected_skills = {kBuildingDefenseSkill}});
  const ecs::Entity building = w.child_of(owner);
  w.tag(building, {Tag::Buildings});
  // The owner is deleted after the building was tied to it, and maintain() completes the removal
  // before the hit. The filter thus meets a building whose owner no longer exists, and must let
  // the full 10 through.
  w.world.delete_entity(owner);
  w.world.maintain();
  w.hit(w.receiver(), building, 10.0f);
  SkillDamageFilterSystem filter(skill_settings());
  filter.run(w.world);
  EXPECT_FLOAT_EQ(w.events()[0].damage, 10.0f);
}

}  // namespace
}  // namespace velmoran::modules::skills
