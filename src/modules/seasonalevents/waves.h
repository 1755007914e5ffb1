#pragma once
// What the Halloween and Christmas waves share: the moment of the day they
// come at, and the deferred creation of one creature.
#include <cmath>

#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/environment/components.h"
#include "modules/spawner/spawn_at.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::seasonalevents {

// The hour that brings the waves.
inline constexpr float kWaveHour = 8.0f;

// The tick in which the whole hour changed and the hour, rounded half away
// from zero, is 8. A day so fast that one tick jumps from below 8 to 8.5 or
// later rounds to 9 and brings no wave.
inline bool is_wave_moment(const environment::DayTime& day) {
  return day.hour_changed && std::round(day.hour) == kWaveHour;
}

// Queues a creature of `kind` made from its settings section at `at` (next
// maintenance) and gives it `home` as its home point when it has one.
inline void queue_creature(const ecs::World& world, entities::EntityType kind, Vec2 at, Vec2 home,
                           spawner::EntityMaker make) {
  spawner::queue_spawn_at(world, kind, {at, std::nullopt}, make, [home](ecs::World& w, ecs::Entity e) {
    if (!w.has_storage<InitialPositionComponent>()) return;
    if (auto* initial = w.get_mut<InitialPositionComponent>(e)) initial->position = home;
  });
}

}  // namespace velmoran::modules::seasonalevents
