#pragma once
// Fire: a fire entity burns the fireable things that touch it, spreads to the
// cells around it and goes out after burning nothing for long enough. Other
// steps ask for new fires with RequestFireEvent.
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/fire/request_fire_event.h"

namespace velmoran::modules::fire {

// On every fire entity. The five settings are 0 unless configured.
struct FireComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Fireable entities in contact, once per touching pair.
  std::vector<ecs::Entity> touching;
  // Fireable entities whose contact began since the last damage pass.
  std::vector<ecs::Entity> entered;
  // Fireable entities on static bodies that a static fire overlapped at its
  // last overlap query: the engine reports no contact between two static
  // bodies, so the fire system asks for these itself (see `fire`).
  std::vector<ecs::Entity> overlapping;
  // Countdown to the next periodic pass (hits and spreading), and its period.
  double timer = 0.0;
  double timeout = 0.0;
  // Seconds left to burn without anything touching.
  double death_timeout = 0.0;
  float damage = 0.0f;
  // Share of the target's maximum health added to a hit.
  float percent_damage = 0.0f;
};

}  // namespace velmoran::modules::fire
