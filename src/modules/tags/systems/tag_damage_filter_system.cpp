#include "modules/tags/systems/tag_damage_filter_system.h"

#include "modules/damage/filter_chain.h"

namespace velmoran::modules::tags {

void TagDamageFilterSystem::run(ecs::World& world) {
  const Tags* table = world.try_fetch<Tags>();
  damage::run_damage_filter<damage::filter_rules("tag_damage_filter_system")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>&) {
        if (!hit.tag_mul || table == nullptr) return;
        const TagMask carried = table->mask_of(hit.to.index);
        if (carried == 0) return;
        for (const auto& [tag, factor] : *hit.tag_mul) {
          if ((carried & tag_bit(tag)) != 0) hit.damage *= factor;
        }
      });
}

}  // namespace velmoran::modules::tags
