#pragma once
// How active a player is: when its client last asked for a move or an
// action, and how long it has stood without moving.
#include "core/ecs/component.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::activity {

struct ActivityComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // Seconds since the player last moved more than a few world units.
  double idle_time = 0.0;
  // The position at that last move.
  Vec2 last_position{};
  // `Time` total of the last input that changed the movement or pressed the
  // primary action.
  double last_activity_time = 0.0;
};

}  // namespace velmoran::modules::activity
