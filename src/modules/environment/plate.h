#pragma once
// Who may label a sign plate: its owner, the player it is a child of. The
// interaction offers the plate only to him, and only his texts are taken.
#include "core/ecs/world.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"

namespace velmoran::modules::environment {

inline bool may_label(const ecs::World& world, ecs::Entity player, ecs::Entity plate) {
  if (!world.is_alive(plate) || !world.has_storage<PlateComponent>() || world.get<PlateComponent>(plate) == nullptr) {
    return false;
  }
  const auto* child = world.get<hierarchy::ChildComponent>(plate);
  return child != nullptr && child->parent == player;
}

}  // namespace velmoran::modules::environment
