/*
 * Sets off explosives and turns each blast into damage events for the entities around it. A run
 * first sums the damage aimed at each explosive, then decides from that sum and its health whether
 * it goes off, and finally queues one weakened hit per neighbour. The per-entity sums live in
 * members that are reused between runs and must be back at zero when a run ends.
 */
#include "modules/explosion/systems/explosions.h"

#include <memory>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::explosion {
namespace {

damage::DamageEvent blast_hit(ecs::Entity explosive, ecs::Entity target, const damage::ExplosionComponent& blast,
                              float falloff) {
  damage::DamageEvent hit;
  hit.from = explosive;
  hit.to = target;
  // Each hit owns its own copy of the multipliers, so it does not depend on the explosive still
  // existing when the hit is handled.
  hit.tag_mul = std::make_unique<tags::TagMultipliers>(blast.tag_mul);
  hit.damage = blast.damage * falloff;
  hit.push = blast.push * falloff;
  hit.ignore_shield_chance = blast.ignore_shield_chance;
  hit.tag = damage::DamageKind::explosion;
  hit.redirectable = true;
  // A blast hurts its own side too.
  hit.ignore_relation = true;
  return hit;
}

}  // namespace

void ExplosionSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& explosives = world.read<damage::ExplosionComponent>();
    const std::vector<damage::DamageEvent>& events = world.fetch<damage::DamageEvents>().events;
    for (const damage::DamageEvent& hit : events) {
      if (!explosives.contains(hit.to)) continue;
      if (hit.to.index >= aimed_.size()) aimed_.resize(static_cast<std::size_t>(hit.to.index) + 1, 0.0f);
      // A zero slot means not yet noted in this run; the list of touched indices is what the reset
      // at the end relies on.
      if (aimed_[hit.to.index] == 0.0f) aimed_at_.push_back(hit.to.index);
      aimed_[hit.to.index] += hit.damage;
    }

    const auto& transforms = world.read<TransformComponent>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    ecs::join(world.entities(), explosives, world.write<health::HealthComponent>(), transforms)
        .each([&](ecs::Entity x, const damage::ExplosionComponent& blast, health::HealthComponent& health,
                  const TransformComponent& transform) {
          const float aimed = x.index < aimed_.size() ? aimed_[x.index] : 0.0f;
          // Hits count together: two of 30 against 50 health make 60, so the explosive goes off in
          // this run. Without enough aimed damage, it goes off just when its health is already
          // below 0.
          if (aimed > 0.0f && aimed >= health.health.value) {
            health.health.set(-1.0f);
          } else if (!(health.health.value < 0.0f)) {
            return;
          }
          if (hash == nullptr) return;
          const Vec2 centre = transform.position.value;
          nearby_.clear();
          hash->query_into(centre, blast.radius, nearby_);
          const float radius_squared = blast.radius * blast.radius;
          std::vector<damage::DamageEvent> hits;
          for (const ecs::Entity y : nearby_) {
            if (y == x) continue;
            const TransformComponent* at = transforms.get(y);  // also null for a dead entity
            if (at == nullptr) continue;
            const Vec2 d = at->position.value - centre;
            const float q = (d.x * d.x + d.y * d.y) / radius_squared;
            // Written as a negated comparison so that the result of a zero radius, infinite or not
            // a number, is skipped as well.
            if (!(q < 1.0f)) continue;
            // q is the squared share of the radius, so the loss grows with the sixth power of
            // distance: at half the radius q is 0.25 and 98% of the damage remains, at nine tenths
            // about 47%.
            hits.push_back(blast_hit(x, y, blast, 1.0f - q * q * q));
          }
          if (hits.empty()) return;
          // The event list is held read-only in this run, so the hits are moved into a deferred
          // task that appends them. They are not part of the sums made above.
          world.lazy().exec([hits = std::move(hits)](ecs::World& w) mutable {
            auto* list = w.try_fetch_mut<damage::DamageEvents>();
            if (list == nullptr) return;
            for (damage::DamageEvent& hit : hits) list->events.push_back(std::move(hit));
          });
        });

    // Resets just the touched slots, so the cost follows the number of explosives hit and not the
    // size of the array.
    for (const std::uint32_t index : aimed_at_) aimed_[index] = 0.0f;
    aimed_at_.clear();
  });
}

}  // namespace velmoran::modules::explosion
