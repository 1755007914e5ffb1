#pragma once
// Deaths: the event written once per death, which the systems after the death
// step read, and the mark of an entity whose death has been announced.
#include <chrono>
#include <optional>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::death {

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

// On every entity whose death has been announced; only the death step inserts
// it, and only revival rules take it off. Its presence stops damage notices
// and experience for the entity.
struct DeadComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The monotonic clock when the death was announced.
  std::chrono::steady_clock::time_point died_at{};
};

}  // namespace velmoran::modules::death
