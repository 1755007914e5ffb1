#pragma once
// Access to component storages that a world may not have.
#include "core/ecs/world.h"

namespace velmoran::ecs {

// The storage of T, or null when T was never registered: for systems that
// also run in worlds without some component kinds.
template <Component T>
const Storage<T>* try_read(const World& world) {
  return world.has_storage<T>() ? &world.read<T>() : nullptr;
}

// Entity `e`'s component in `storage`, or null without the storage or the component.
template <Component T>
const T* try_get(const Storage<T>* storage, Entity e) {
  return storage == nullptr ? nullptr : storage->get(e);
}

// Entity `e`'s component of kind T, or null when the world has no such
// storage or `e` no such component.
template <Component T>
const T* try_get(const World& world, Entity e) {
  return world.has_storage<T>() ? world.read<T>().get(e) : nullptr;
}
template <Component T>
T* try_get_mut(World& world, Entity e) {
  return world.has_storage<T>() ? world.write<T>().get_mut(e) : nullptr;
}

}  // namespace velmoran::ecs
