#pragma once
// Agents that walk around obstacles along a searched path.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::pathfinding {

struct NoTarget {
  friend constexpr bool operator==(NoTarget, NoTarget) = default;
};
// Follow an entity's position, or walk to a fixed point.
using PathTarget = std::variant<NoTarget, ecs::Entity, Vec2>;

enum class PathState : std::uint8_t { NotSearched = 0, Found = 1, NotFound = 2 };

struct PathAgent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Waypoints in world units; the first is the next one to reach.
  std::optional<std::vector<Vec2>> path;
  double repath_timer = 0.0;     // seconds until the next search
  double repath_interval = 1.0;  // the timer restarts at this
  PathTarget target = NoTarget{};
  PathState path_state = PathState::NotSearched;
};

// The entity's movement input is steered along its agent's path.
struct PathInput {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::modules::pathfinding
