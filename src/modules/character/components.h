#pragma once
// A character's latest input: what its client (or, for creatures, the path
// follower) asks it to do. The character systems read it each tick.
#include "core/ecs/component.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

struct InputComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // The direction to walk along: unit length, or (0, 0) to stand. In a
  // vehicle x steers and y is the gas.
  Vec2 move;
  // The direction to face: unit length, or (0, 0).
  Vec2 look;
  // Held while the player holds the primary action; the consumer that acts
  // on it may clear it.
  bool primary_action = false;
  bool primary_action_changed = false;
  // `move` of the previous tick.
  Vec2 previous_move;
  // Seconds for which `move` has been held steady (and not near zero).
  double steady_move_time = 0.0;
};

}  // namespace velmoran::modules::character
