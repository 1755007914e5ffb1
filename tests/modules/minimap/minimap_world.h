#pragma once
// A small world for the minimap systems: every storage and resource a system
// declares, plus helpers to place entities and read what the systems sent.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"

namespace velmoran::modules::minimap::testing {

// Makes every declared storage and resource of S exist in the world.
template <class S>
void ensure_access(ecs::World& world) {
  const ecs::SystemAccess access = ecs::access_of<S>();
  for (const auto& item : access.reads) item.ensure(world);
  for (const auto& item : access.writes) item.ensure(world);
}

}  // namespace velmoran::modules::minimap::testing
