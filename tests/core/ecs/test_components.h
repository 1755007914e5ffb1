#pragma once
// Small component kinds shared by the entity-component tests.
#include <string>

#include "core/ecs/component.h"

namespace velmoran::ecs::test {

struct Position {
  static constexpr auto ecs_storage = StorageKind::dense;
  static constexpr bool ecs_tracked = true;
  float x = 0, y = 0;
};

struct Velocity {
  static constexpr auto ecs_storage = StorageKind::dense;
  float dx = 0, dy = 0;
};

// Non-trivial value in a sparse storage: catches moves that lose the string.
struct Label {
  static constexpr auto ecs_storage = StorageKind::sparse;
  static constexpr bool ecs_tracked = true;
  std::string text;
};

struct Frozen {
  static constexpr auto ecs_storage = StorageKind::tag;
  static constexpr bool ecs_tracked = true;
};

}  // namespace velmoran::ecs::test
