#pragma once
// The invisibility potion: for a while its drinker is hidden and pays a share
// of its maximum health every second, and it does not regenerate meanwhile.
#include <optional>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"

namespace velmoran::modules::invisiblepotion {

// Written by the native action "invisible" with its arguments.
struct InvisiblePotionUseEvent {
  std::optional<ecs::Entity> entity;
  float timeout = 0.0f;  // seconds the effect lasts
  float damage = 0.0f;   // share of the maximum health lost every second
};

// On an entity while the effect runs, and for one more run once it is over.
struct InvisiblePotionComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  bool expired = false;    // over: removed at the next run
  double remaining = 0.0;  // seconds left
  float damage = 0.0f;     // share of the maximum health lost per step
};

}  // namespace velmoran::modules::invisiblepotion
