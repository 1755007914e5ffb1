/*
 * Fills the experience components from configuration. Constant tables pair a key suffix with the
 * field it fills, and each public reader passes its table, the component and the caller's prefix
 * to settings::read_keys. default_level_formulas builds a component whose five formulas are
 * already compiled, so running read_experience_component on it afterwards lays the configured
 * values over those defaults.
 */
#include "modules/experience/settings.h"

#include <cstdlib>
#include <span>

#include "core/argconfig/settings_reader.h"
#include "core/deserializeable/formula.h"
#include "modules/tags/settings.h"
#include "modules/transform/replicated_field_setting.h"
#include "utils/log.h"

namespace velmoran::modules::experience {
namespace {

using E = ExperienceComponent;
// The start health sits with the health settings; every other key under ".exp".
constexpr settings::Key<E> kExperienceKeys[] = {
    settings::field<&E::exp_damage>(".exp.damage"),
    settings::field<&E::exp_build>(".exp.build"),
    settings::field<&E::exp_repair>(".exp.repair"),
    settings::field<&E::exp_kill>(".exp.kill"),
    settings::field<&E::exp_craft>(".exp.craft"),
    settings::field<&E::conf_health_increase>(".exp.health_increase"),
    settings::field<&E::conf_damage_increase>(".exp.damage_increase"),
    settings::field<&E::conf_power_increase>(".exp.power_increase"),
    settings::field<&E::conf_stamina_increase>(".exp.stamina_increase"),
    settings::field<&E::conf_start_health>(".health.start_health"),
    settings::field<&E::conf_level_max>(".exp.level_max"),
    settings::field<&E::formula_health>(".exp.formula.health"),
    settings::field<&E::formula_exp>(".exp.formula.exp"),
    settings::field<&E::formula_damage>(".exp.formula.damage"),
    settings::field<&E::formula_power>(".exp.formula.power"),
    settings::field<&E::formula_stamina>(".exp.formula.stamina"),
};

constexpr settings::Key<ExpirienceReward> kRewardKeys[] = {
    settings::field<&ExpirienceReward::exp>(".reward.exp"),
};

// Compiles a built-in formula text. A failure is logged and ends the process, so callers get a
// usable formula without checking for an error.
Formula compile_default(std::string_view text) {
  Expected<Formula> formula = compile_formula(text);
  if (!formula) {
    // The texts are fixed in this file; failing here is a programming error.
    VLOG_ERROR("velmoran::modules::experience", "default level formula \"{}\" does not compile: {}", text,
               formula.error());
    std::abort();
  }
  return std::move(formula).value();
}

}  // namespace

ExperienceComponent default_level_formulas() {
  ExperienceComponent experience;
  // `target` is the stat's value before the level, so the increase adds up level by level: a
  // maximum of 100 with an increase of 10 is 130 after three levels.
  experience.formula_health = compile_default("target + conf_health_increase");
  // Leaves out `target`, so the threshold depends on the level alone: 230 at level 1, 360 at level
  // 2. Skipping through several levels therefore ends at the same threshold as gaining them one by
  // one.
  experience.formula_exp = compile_default("100 + level * 130");
  experience.formula_damage = compile_default("target + conf_damage_increase");
  experience.formula_power = compile_default("target + conf_power_increase");
  experience.formula_stamina = compile_default("target + conf_stamina_increase");
  return experience;
}

void read_experience_component(ExperienceComponent& experience, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kExperienceKeys), experience, prefix, config);
}

void read_experience_reward_component(ExpirienceReward& reward, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kRewardKeys), reward, prefix, config);
}

namespace {

// The tag is stored as a parsed value, so this key needs its own reader. A missing key returns
// early and keeps the current tag; a name that does not parse throws instead of being passed over.
void read_additional_tag(const Config& config, const std::string& key, AdditionalExpirienceComponent& component) {
  const auto text = config.get_string(key);
  if (!text) return;
  auto tag = tags::parse_tag_name(*text);
  if (!tag) throw tags::bad_tag_name(key, *text);
  component.additional_expirience_tag = *tag;
}

// Entries come in two forms: a member bound through settings::field, or a suffix with a function
// that reads the key itself.
constexpr settings::Key<AdditionalExpirienceComponent> kAdditionalKeys[] = {
    settings::field<&AdditionalExpirienceComponent::additional_expirience>(".additional_expirience"),
    {".additional_expirience_tag", &read_additional_tag},
};

}  // namespace

void read_additional_experience_component(AdditionalExpirienceComponent& component, std::string_view prefix,
                                          const Config& config) {
  settings::read_keys(std::span(kAdditionalKeys), component, prefix, config);
}

}  // namespace velmoran::modules::experience
