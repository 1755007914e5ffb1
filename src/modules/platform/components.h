#pragma once
// Platforms: world objects that characters stand on. What a character stands
// on is kept in its PlatformInstigatorComponent (modules/environment).
#include "core/ecs/component.h"

namespace velmoran::modules::platform {

// An entity that has it is a platform.
struct PlatformComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::modules::platform
