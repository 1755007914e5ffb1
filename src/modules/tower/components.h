#pragma once
// A shooting tower's reload and weapon.
#include "core/ecs/component.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::tower {

struct TowerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  double timer = 0.0;    // seconds until the next shot may be fired
  double timeout = 0.0;  // reload time
  // Only a ranged-weapon item fires.
  inventory::ItemType weapon = inventory::kNoItem;
};

}  // namespace velmoran::modules::tower
