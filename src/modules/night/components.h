#pragma once
// Light against the creatures of darkness: a lamp's light radius. The
// creatures' own LightDamageComponent is the environment's.
#include "core/ecs/component.h"

namespace velmoran::modules::night {

// On lamps: a creature of darkness closer than `radius` is hurt by light.
struct LightComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float radius = 0.0f;
};

}  // namespace velmoran::modules::night
