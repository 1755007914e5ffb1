/*
 * Multiplies a hit by the attacker's damage skills, then by the defence skill of the owner if the
 * target is a building. The multipliers are read once at construction, so later changes to the
 * settings do not reach a system already built. Only damage is scaled, not power.
 */
#include "modules/skills/systems/skill_damage_filter.h"

#include "core/argconfig/settings_reader.h"
#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"

namespace velmoran::modules::skills {

SkillDamageFilterSystem::SkillDamageFilterSystem(const Config& config)
    : damage5_(settings::tuning_f32(config, "skills.damage5.damage_mul")),
      damage10_(settings::tuning_f32(config, "skills.damage10.damage_mul")),
      building_defense_(settings::tuning_f32(config, "skills.building_defense.damage_mul")) {}

void SkillDamageFilterSystem::run(ecs::World& world) {
  memo_.next_run();
  const auto* trees = ecs::try_read<progression::SkillTreeComponent>(world);
  const auto* links = ecs::try_read<hierarchy::ChildComponent>(world);
  const auto* tags = world.try_fetch<tags::Tags>();
  const damage::EntityRelations relations(world, &memo_);
  damage::run_damage_filter<damage::filter_rules("skill_damage_filter")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>&) {
        if (const progression::SkillTreeComponent* tree = ecs::try_get(trees, hit.from)) {
          // The two skills stack by multiplication: with factors 1.05 and 1.1, a hit of 100
          // becomes 115.5.
          if (progression::has_skill(*tree, kDamage5Skill)) hit.damage *= damage5_;
          if (progression::has_skill(*tree, kDamage10Skill)) hit.damage *= damage10_;
        }
        // The building's own side (its owner, the owner's team mates) is not
        // held back by the owner's defence.
        if (tags == nullptr || !tags->has_tag(hit.to.index, tags::Tag::Buildings)) return;
        // The owner is the building's parent in the hierarchy; a building without a link gets no
        // defence.
        const hierarchy::ChildComponent* link = ecs::try_get(links, hit.to);
        if (link == nullptr) return;
        if (!progression::has_skill(ecs::try_get(trees, link->parent), kBuildingDefenseSkill)) return;
        if (damage::related(relations.relation(hit.from, hit.to))) return;
        // A factor below 1 lowers the hit: 0.8 leaves 80 of 100.
        hit.damage *= building_defense_;
      });
}

}  // namespace velmoran::modules::skills
