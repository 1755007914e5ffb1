/*
 * Builds the hats' rule tables and spawn settings from the config. Both table builders start from
 * rows that do nothing and fill in only the hats they name, so a hat left out has no effect. The
 * critical bonuses and the defence and offence columns go into two separate tables, one for each
 * builder.
 */
#include "modules/hats/settings.h"

#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::hats {
namespace {

namespace item = inventory::item;
using settings::tuning_f32;

// Writes the defence half of the row only, so a hat can also hold an offence rule, as the monster
// hunter hat does.
void set_defence(HatRules& rules, ItemType hat, HatDefence defence, float factor) {
  rules[hat].defence = defence;
  rules[hat].defence_factor = factor;
}

void set_offence(HatRules& rules, ItemType hat, HatOffence offence, float factor) {
  rules[hat].offence = offence;
  rules[hat].offence_factor = factor;
}

}  // namespace

// Leaves defence and offence at none: a table from here carries critical bonuses and nothing else.
HatRules critical_hat_rules(const Config& config) {
  HatRules rules;
  rules[item::NightmareHat].critical_bonus = tuning_f32(config, "hats.nightmarehat.critical_chance");
  rules[item::JasonHat].critical_bonus = tuning_f32(config, "hats.jasonhat.critical_chance");
  return rules;
}

HatRules damage_hat_rules(const Config& config) {
  HatRules rules;
  set_offence(rules, item::RageHat, HatOffence::rage, tuning_f32(config, "hats.ragehat.max_add_damage_percent"));
  set_defence(rules, item::BoneHat, HatDefence::scale_damage, tuning_f32(config, "hats.bonehat.damage_reduce"));
  set_defence(rules, item::SpikeHat, HatDefence::mirror, tuning_f32(config, "hats.spikehat.mirror_damage"));
  // Read once for two hats, so the plain and the flower cactus always return the same share.
  const float cactus = tuning_f32(config, "hats.cactushat.mirror_damage");
  set_defence(rules, item::CactusHat, HatDefence::mirror, cactus);
  set_defence(rules, item::FlowerCactusHat, HatDefence::fireproof_mirror, cactus);
  set_offence(rules, item::VampireHat, HatOffence::heal_from_characters,
              tuning_f32(config, "hats.vampirehat.mirror_restore"));
  set_offence(rules, item::BearHat, HatOffence::scale, tuning_f32(config, "hats.bearhat.damage_increase"));
  set_offence(rules, item::HarleyWig, HatOffence::scale_hand,
              tuning_f32(config, "hats.harleywig.hand_damage_increase"));
  // set_offence writes only the kind and the factor, so the push needs its own assignment on the
  // same row.
  rules[item::HarleyWig].push_add = tuning_f32(config, "hats.harleywig.hand_damage_push_increase");
  set_offence(rules, item::MonsterHunterHat, HatOffence::scale_on_enemies,
              tuning_f32(config, "hats.monsterhunter.attack_mul"));
  set_defence(rules, item::MonsterHunterHat, HatDefence::scale_from_enemies,
              tuning_f32(config, "hats.monsterhunter.defence_mul"));
  set_offence(rules, item::PolarHat, HatOffence::scale_polar_weapons, tuning_f32(config, "hats.polarhat.damage_mul"));
  set_defence(rules, item::HarlequinHat, HatDefence::scale_ranged_damage,
              tuning_f32(config, "hats.harlequinhat.ranged_damage_reduce"));
  return rules;
}

// With "druidhat" the keys are "hats.druidhat.spawn_chance" and "hats.druidhat.spawn_count". A
// missing count reads as 0, and DruidHatSystem then raises no wolf, since any number of live
// wolves already reaches that limit.
SpawnHatSettings read_spawn_hat_settings(const Config& config, std::string_view hat) {
  const std::string prefix = "hats." + std::string(hat) + ".";
  return {.spawn_chance = tuning_f32(config, prefix + "spawn_chance"),
          .spawn_count = settings::tuning_u32(config, prefix + "spawn_count")};
}

}  // namespace velmoran::modules::hats
