#include "modules/mirrordamage/systems/mirror_damage_filter.h"

#include <utility>

#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"

namespace velmoran::modules::mirrordamage {

void MirrorDamageFilterSystem::run(ecs::World& world) {
  memo_.next_run();
  const auto* mirrors = ecs::try_read<damage::MirrorDamageComponent>(world);
  const auto* electricals = ecs::try_read<environment::ElectricalComponent>(world);
  const damage::EntityRelations relations(world, &memo_);
  damage::run_damage_filter<damage::filter_rules("mirror_damage_filter")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>& pending) {
        const auto* mirror = ecs::try_get(mirrors, hit.to);
        if (mirror == nullptr) return;
        if (!electricity::is_powered_or_unwired(ecs::try_get(electricals, hit.to))) return;
        if (hit.no_mirror) return;
        if (damage::related(relations.relation(hit.to, hit.from))) return;
        damage::DamageEvent answer = damage::answer_to(hit);
        answer.damage = hit.damage * mirror->value;
        answer.push = 0.0f;
        pending.push_back(std::move(answer));
      });
}

}  // namespace velmoran::modules::mirrordamage
