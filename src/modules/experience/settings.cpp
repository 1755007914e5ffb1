#include "modules/experience/settings.h"

#include <cstdlib>

#include "core/deserializeable/component_settings.h"
#include "utils/log.h"

namespace velmoran::modules::experience {
namespace {

using E = ExperienceComponent;
// The start health sits with the health settings; every other key under ".exp".
constexpr ComponentSettingKey<E> kExperienceKeys[] = {
    {".exp.damage", &E::exp_damage},
    {".exp.build", &E::exp_build},
    {".exp.repair", &E::exp_repair},
    {".exp.kill", &E::exp_kill},
    {".exp.craft", &E::exp_craft},
    {".exp.health_increase", &E::conf_health_increase},
    {".exp.damage_increase", &E::conf_damage_increase},
    {".exp.power_increase", &E::conf_power_increase},
    {".exp.stamina_increase", &E::conf_stamina_increase},
    {".health.start_health", &E::conf_start_health},
    {".exp.level_max", &E::conf_level_max},
    {".exp.formula.health", &E::formula_health},
    {".exp.formula.exp", &E::formula_exp},
    {".exp.formula.damage", &E::formula_damage},
    {".exp.formula.power", &E::formula_power},
    {".exp.formula.stamina", &E::formula_stamina},
};

constexpr ComponentSettingKey<ExpirienceReward> kRewardKeys[] = {
    {".reward.exp", &ExpirienceReward::exp},
};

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
  experience.formula_health = compile_default("target + conf_health_increase");
  experience.formula_exp = compile_default("100 + level * 130");
  experience.formula_damage = compile_default("target + conf_damage_increase");
  experience.formula_power = compile_default("target + conf_power_increase");
  experience.formula_stamina = compile_default("target + conf_stamina_increase");
  return experience;
}

void read_experience_component(ExperienceComponent& experience, std::string_view prefix, const Config& config) {
  read_component_settings<ExperienceComponent>(experience, prefix, config, kExperienceKeys);
}

void read_experience_reward_component(ExpirienceReward& reward, std::string_view prefix, const Config& config) {
  read_component_settings<ExpirienceReward>(reward, prefix, config, kRewardKeys);
}

}  // namespace velmoran::modules::experience
