#pragma once
// Objects that characters break with a break tool (barrels): what they burst
// into and how much health one blow takes.
#include <vector>

#include "core/ecs/component.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::breakable {

// Builders start it with nothing to drop and a damage of 0.
struct BreakComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Dropped, each where the object stood, when it bursts.
  std::vector<inventory::ItemStack> drop;
  // Health one blow of a break tool takes; a blow that finds no more health
  // than this bursts the object.
  float damage = 0.0f;
};

}  // namespace velmoran::modules::breakable
