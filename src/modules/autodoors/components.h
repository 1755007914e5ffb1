#pragma once
// The automatic door's own record: who stands in its sensor and how long it
// is held open.
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"

namespace velmoran::modules::autodoors {

// Builders start it with nobody inside and no hold.
struct AutomaticDoorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Entities that entered the door's sensor and may count as openers.
  std::vector<ecs::Entity> visitors;
  // Seconds; while above 0 the door is not closed automatically.
  double hold_time = 0.0;
};

// How long a door forced open by a character's break action stays open.
inline constexpr double kForcedOpenHoldTime = 20.0;

}  // namespace velmoran::modules::autodoors
