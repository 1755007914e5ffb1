#pragma once
// Read access to a component storage that a world may not have.
#include "core/ecs/world.h"

namespace velmoran::ecs {

// The storage of T, or null when T was never registered: for systems that
// also run in worlds without some component kinds.
template <Component T>
const Storage<T>* try_read(const World& world) {
  return world.has_storage<T>() ? &world.read<T>() : nullptr;
}

}  // namespace velmoran::ecs
