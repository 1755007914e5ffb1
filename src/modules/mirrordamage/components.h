#pragma once
// A flammable object (powder, barrels, mines) catches fire whenever anything
// hits it.
#include "core/ecs/component.h"

namespace velmoran::modules::mirrordamage {

struct FlammableComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::modules::mirrordamage
