#pragma once
// The score a killed entity is worth to its killer.
#include <cstdint>

#include "core/ecs/component.h"

namespace velmoran::modules::score {

struct ScoreReward {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::int32_t score = 0;
};

}  // namespace velmoran::modules::score
