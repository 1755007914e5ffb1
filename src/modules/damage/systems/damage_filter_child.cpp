#include "modules/damage/systems/damage_filter_child.h"

#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"

namespace velmoran::modules::damage {

void DamageChildFilterSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    related_hit_.clear();
    unrelated_hit_.clear();
    std::vector<DamageEvent>& events = world.fetch_mut<DamageEvents>().events;
    if (events.empty()) return;

    const auto& receivers = world.read<DamageReceiverComponent>();
    const EntityRelations relations(world);
    for (const DamageEvent& event : events) {
      if (!receivers.contains(event.to)) continue;  // also false for a dead target
      if (related(relations.relation(event.from, event.to))) {
        related_hit_.insert(event.from);
      } else {
        unrelated_hit_.insert(event.from);
      }
    }

    bool any_mixed = false;
    for (const ecs::Entity& attacker : related_hit_) {
      if (unrelated_hit_.contains(attacker)) {
        any_mixed = true;
        break;
      }
    }
    if (!any_mixed) return;

    // In place and stable: the remaining hits keep their order.
    std::erase_if(events, [&](const DamageEvent& event) {
      if (!related_hit_.contains(event.from) || !unrelated_hit_.contains(event.from)) return false;
      const auto parent = relations.parent_of(event.to);  // none for a dead target
      return parent && *parent == event.from;
    });
  });
}

}  // namespace velmoran::modules::damage
