#pragma once
// Text identifiers chosen by content authors for map objects and scripted
// spawns, so that scripts can find those entities again.
#include <string>
#include <unordered_map>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"

namespace velmoran::modules::guid {

struct GUIDComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;
  std::string guid;
};

// One entity per text; a later registration of the same text replaces the earlier one.
struct GUIDTable {
  std::unordered_map<std::string, ecs::Entity> entities;
};

}  // namespace velmoran::modules::guid
