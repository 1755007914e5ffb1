#pragma once
// `pathfinding`: searches paths for agents whose repath timer ran out, a few
// agents per tick, then steers every agent that carries PathInput along its
// path by writing its movement and look input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/pathfinding/components.h"
#include "modules/pathfinding/grid.h"
#include "modules/transform/components.h"

namespace velmoran::modules::pathfinding {

// Searches per tick; an agent whose search is due waits for a later tick when
// the budget is spent.
inline constexpr std::size_t kSearchesPerTick = 11;
// Closer than this to a waypoint counts as having reached it.
inline constexpr float kWaypointReach = 0.64f;

// Runs one search for the agent standing at `position` towards `target_point`
// and stores the result in the agent.
void search_agent_path(PathAgent& agent, Vec2 position, Vec2 target_point, const PathFindingGrid& grid);

// The unit vector from `position` to `point`, or zero within 0.01.
Vec2 steer_towards(Vec2 position, Vec2 point);

// One follow step: drops a reached waypoint and returns the movement vector,
// or nothing when the movement should stay as it is.
std::optional<Vec2> follow_path(PathAgent& agent, Vec2 position, std::optional<Vec2> target_point);

// Where the goal is: the point, or the followed entity's position while it
// lives and has one; nothing else.
std::optional<Vec2> target_point(const PathTarget& target, const ecs::Storage<TransformComponent>& transforms);

class PathFindingSystem {
 public:
  static constexpr std::string_view name = "pathfinding";
  static constexpr std::string_view timer_name = "PathFindingSystem";
  using Reads = ecs::Types<TransformComponent, PathFindingGrid, core::gameworld::Time, PathInput>;
  using Writes = ecs::Types<PathAgent, character::InputComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<PathAgent>;

  PathFindingSystem() = default;
  explicit PathFindingSystem(const Config&) {}

  void run(ecs::World& world);

 private:
  // Searches go round the agents in index order from here, so every agent
  // with a due search gets one within a bounded number of ticks.
  std::uint32_t next_index_ = 0;
};

}  // namespace velmoran::modules::pathfinding
