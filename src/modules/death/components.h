#pragma once
// Deaths as the systems after the death step see them. The death step itself
// comes with the combat work; until then nothing writes these events.
#include <chrono>
#include <optional>

#include "core/ecs/component.h"

#include "core/ecs/entity.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::death {

// Present on every entity whose death has been announced; only the death
// events step inserts it, only revival rules remove it. The damage step sends
// no notice, no one-shot and no experience for hits on such an entity.
struct DeadComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The monotonic clock at the run that announced the death.
  std::chrono::steady_clock::time_point died_at;
};

// One death, written once when an entity's health is no longer above 0.
struct DeathEvent {
  // Where the entity died; none when it had no transform.
  std::optional<Vec2> position;
  ecs::Entity entity;
  // Its last attacker, which may be dead or gone by now.
  std::optional<ecs::Entity> killer;
  // It will be revived in place, so the death systems leave it in the world.
  bool recovers = false;
};

}  // namespace velmoran::modules::death
