#include "modules/damage/systems/health_warden.h"

#include <algorithm>
#include <chrono>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::damage {
namespace {

// A warden's delay as a clock duration; a delay that is no number counts as
// 0, one beyond what the clock can count (infinity included) as the longest.
WardenClock::duration delay_of(const HealthWardenComponent& warden) {
  const double seconds = warden.delay > 0.0 ? warden.delay : 0.0;
  const double longest = std::chrono::duration<double>(WardenClock::duration::max()).count();
  if (!(seconds < longest)) return WardenClock::duration::max();
  return std::chrono::duration_cast<WardenClock::duration>(std::chrono::duration<double>(seconds));
}

bool carries_all(const tags::Tags* table, ecs::Entity e, const std::vector<tags::Tag>& wanted) {
  if (wanted.empty()) return true;
  const tags::TagMask mask = tags::tag_mask(wanted);
  return table != nullptr && (table->mask_of(e.index) & mask) == mask;
}

}  // namespace

void HealthWardenSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto now = clock_();
    auto& reports = world.fetch_mut<HealthWardenReport>().reports;
    auto& watching = world.write<HealthWardenComponent>();
    const auto* transforms = ecs::try_read<TransformComponent>(world);

    wardens_.clear();
    if (transforms != nullptr) {
      ecs::join(world.entities(), watching, *transforms)
          .each([&](ecs::Entity e, HealthWardenComponent&, const TransformComponent& transform) {
            wardens_.push_back({e, transform.position.get()});
          });
    }

    const auto* losses = world.try_fetch<HealthLossEvents>();
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const auto* tag_table = world.try_fetch<tags::Tags>();
    if (losses != nullptr && !wardens_.empty()) {
      const EntityRelations relations(world);
      for (const HealthLossEvent& lost : losses->events) {
        const float loss = std::max(lost.health_before - lost.health_after, 0.0f);
        if (loss < 1.0f) continue;
        if (related(relations.relation(lost.from, lost.to))) continue;
        const ecs::Entity target = lost.to;
        if (!world.is_alive(target)) continue;
        const auto* kind = ecs::try_get(kinds, target);
        const auto* transform = ecs::try_get(transforms, target);
        if (kind == nullptr || transform == nullptr) continue;
        const Vec2 at = transform->position.get();
        for (const Watcher& w : wardens_) {
          HealthWardenComponent& warden = *watching.get_mut(w.entity);
          if (!carries_all(tag_table, target, warden.tags)) continue;
          if (!(distance(w.position, at) <= warden.radius)) continue;
          if ((relations.relation(w.entity, target) & warden.relation_mask) == 0) continue;
          if (!warden.first_loss_time) warden.first_loss_time = now;
          const auto [entry, added] = warden.entries.try_emplace(
              target, HealthWardenEntry{target, now, at, loss, lost.health_after, lost.max_health, kind->kind});
          if (added) continue;
          entry->second.health_lost += loss;
          entry->second.time = now;
          entry->second.position = at;
          entry->second.health_after = lost.health_after;
          entry->second.max_health = lost.max_health;
        }
      }
    }

    reports.clear();
    for (const Watcher& w : wardens_) {
      HealthWardenComponent& warden = *watching.get_mut(w.entity);
      if (warden.entries.empty() || !warden.first_loss_time) continue;
      const auto delay = delay_of(warden);
      const bool due = now - *warden.first_loss_time >= delay &&
                       (!warden.last_report_time || now - *warden.last_report_time >= delay);
      if (!due) continue;
      warden.first_loss_time.reset();
      warden.last_report_time = now;
      reports.push_back({w.entity, std::move(warden.entries)});
      warden.entries = {};
    }
  });
}

}  // namespace velmoran::modules::damage
