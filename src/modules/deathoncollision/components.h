#pragma once
// Contact mines: a mine goes off (its health drops to 0 and the death chain
// does the rest) when something not ignored touches it.
#include <vector>

#include "core/ecs/component.h"
#include "modules/tags/components.h"

namespace velmoran::modules::deathoncollision {

struct MineDeathOnCollisionComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Entities carrying any of these do not set the mine off.
  std::vector<tags::Tag> ignore_tags;
};

}  // namespace velmoran::modules::deathoncollision
