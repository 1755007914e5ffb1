#pragma once
// What an entity drops when it is destroyed.
#include <cstdint>
#include <vector>

#include "core/ecs/component.h"

namespace velmoran::modules::dropset {

// The list of weighted drop sets (schedule, chance, limit, level, cost,
// items) joins this record with the drop-set system and its record reader;
// until then entities carry only the allowance and flags.
struct DropSetComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Base allowance by level: entry i is for level i + 1.
  std::vector<std::int32_t> allowance;
  std::int32_t experience = 0;
  bool prevent_bonus_allowance = false;
  bool rate_limited = false;
};

}  // namespace velmoran::modules::dropset
