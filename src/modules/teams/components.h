#pragma once
// Records of the social layer that other subsystems read: an entity's display
// name. The teams themselves come with the team subsystem.
#include <string>

#include "core/ecs/component.h"

namespace velmoran::modules::teams {

struct NameComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  std::string name;
};

}  // namespace velmoran::modules::teams
