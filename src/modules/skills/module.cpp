/*
 * Names the skills module and hands over a function that registers its two damage filters, the one
 * for experience bonuses ahead of the one for skill multipliers.
 */
#include "modules/skills/module.h"

#include "modules/skills/systems/experience_damage_filter.h"
#include "modules/skills/systems/skill_damage_filter.h"

namespace velmoran::modules::skills {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ExperienceDamageFilterSystem>(registry);
  core::gameworld::register_system<SkillDamageFilterSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "skills", .register_systems = register_systems};
}

}  // namespace velmoran::modules::skills
