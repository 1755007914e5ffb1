#pragma once
// How many times an entity came back from death: a trap that caught it
// remembers the count, so that a resurrected entity is set free.
#include <cstdint>

#include "core/ecs/component.h"

namespace velmoran::modules::resurrection {

struct ResurrectionComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::uint32_t counter = 0;
};

}  // namespace velmoran::modules::resurrection
