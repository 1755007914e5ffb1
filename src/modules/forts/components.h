#pragma once
// Forts: prepared map groups that the forts system places into the running
// world. A fort lives as long as the entity made from its group's object
// named "main", which carries the FortComponent by which forts are counted.
#include <string>

#include "core/ecs/component.h"

namespace velmoran::modules::forts {

struct FortComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  // The name of the map group the fort was made from.
  std::string name;
};

}  // namespace velmoran::modules::forts
