/*
 * Scales each hit by the bonuses on the attacker's experience component, changing it in place and
 * queueing no further hits. Attackers without that component leave their hits unchanged.
 */
#include "modules/skills/systems/experience_damage_filter.h"

#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"

namespace velmoran::modules::skills {

void ExperienceDamageFilterSystem::run(ecs::World& world) {
  const auto* levels = ecs::try_read<experience::ExperienceComponent>(world);
  damage::run_damage_filter<damage::filter_rules("experience_damage_filter")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>&) {
        const experience::ExperienceComponent* level = ecs::try_get(levels, hit.from);
        if (level == nullptr) return;
        // Bonuses are added to one: 0.25 turns a damage of 40 into 50, and 0 changes nothing.
        hit.damage = (level->damage_bonus + 1.0f) * hit.damage;
        hit.power = (level->power_bonus + 1.0f) * hit.power;
      });
}

}  // namespace velmoran::modules::skills
