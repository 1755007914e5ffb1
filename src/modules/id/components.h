#pragma once
// The id of an entity as clients, scripts and messages name it: a 64-bit
// number from the process-wide counter (id_counter.h), never reused while
// the counter lasts, unlike the entity's index.
#include <cstdint>

#include "core/ecs/component.h"

namespace velmoran::modules::id {

struct IdComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  static constexpr bool ecs_tracked = true;
  std::uint64_t id = 0;
};

}  // namespace velmoran::modules::id
