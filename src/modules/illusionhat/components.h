#pragma once
// The illusion hat's effect on its wearer. The hat's own step runs the
// timers and keeps hits off an invulnerable wearer; the stealth step reads the
// state to hide a wearer whose effect is under way.
#include <cstdint>

#include "core/ecs/component.h"

namespace velmoran::modules::illusionhat {

enum class IllusionHatState : std::uint32_t {
  Invulnerable = 0,
  Invisible = 1,
  Cooldown = 2,
  Finished = 3,
};

// On a wearer while an effect is under way; a wearer without one is ready.
struct IllusionHatComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  IllusionHatState state = IllusionHatState::Invulnerable;
  double timer = 0.0;  // seconds left in the state; it ends below 0
};

// Invulnerable and invisible hide the wearer; cooldown and finished do not.
constexpr bool illusion_hides_wearer(IllusionHatState state) {
  return static_cast<std::uint32_t>(state) < static_cast<std::uint32_t>(IllusionHatState::Cooldown);
}

}  // namespace velmoran::modules::illusionhat
