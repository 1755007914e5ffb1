#include "modules/damage/systems/damage_filter_child.h"

#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"

namespace velmoran::modules::damage {
namespace {

constexpr std::uint8_t kHitRelated = 1;
constexpr std::uint8_t kHitUnrelated = 2;
constexpr std::uint8_t kHitBoth = kHitRelated | kHitUnrelated;

}  // namespace

void DamageChildFilterSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    attackers_.next_run();
    memo_.next_run();
    std::vector<DamageEvent>& events = world.fetch_mut<DamageEvents>().events;
    if (events.empty()) return;

    const auto& receivers = world.read<DamageReceiverComponent>();
    const EntityRelations relations(world, &memo_);
    bool any_mixed = false;
    for (const DamageEvent& event : events) {
      if (!receivers.contains(event.to)) continue;  // also false for a dead target
      attackers_.mark(event.from, related(relations.relation(event.from, event.to)) ? kHitRelated : kHitUnrelated);
      any_mixed = any_mixed || attackers_.marks(event.from) == kHitBoth;
    }
    if (!any_mixed) return;

    // In place and stable: the remaining hits keep their order.
    std::erase_if(events, [&](const DamageEvent& event) {
      if (attackers_.marks(event.from) != kHitBoth) return false;
      const auto parent = relations.parent_of(event.to);  // none for a dead target
      return parent && *parent == event.from;
    });
  });
}

}  // namespace velmoran::modules::damage
