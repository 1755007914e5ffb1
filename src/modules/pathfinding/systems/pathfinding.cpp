#include "modules/pathfinding/systems/pathfinding.h"

#include <algorithm>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::pathfinding {

void search_agent_path(PathAgent& agent, Vec2 position, Vec2 target_point, const PathFindingGrid& grid) {
  const auto cells = find_grid_path(grid, cell_of_position(position), cell_of_position(target_point), kSearchLimit);
  if (!cells) {
    agent.path_state = PathState::NotFound;
    agent.path.reset();
    return;
  }
  std::vector<Vec2> waypoints = path_cells_to_waypoints(*cells);
  agent.path_state = PathState::Found;
  // Skip the start cell's centre when the agent is already past it.
  if (waypoints.size() >= 2 && distance(waypoints[1], waypoints[0]) > distance(waypoints[1], position)) {
    waypoints.erase(waypoints.begin());
  }
  agent.path = std::move(waypoints);
}

Vec2 steer_towards(Vec2 position, Vec2 point) {
  const Vec2 d = point - position;
  const float len = d.length();
  return len > 0.01f ? d * (1.0f / len) : Vec2{};
}

std::optional<Vec2> follow_path(PathAgent& agent, Vec2 position, std::optional<Vec2> target_point) {
  if (agent.path && !agent.path->empty()) {
    std::vector<Vec2>& path = *agent.path;
    if (distance(position, path.front()) < kWaypointReach) {
      path.erase(path.begin());
      if (!path.empty()) return steer_towards(position, path.front());
      if (target_point) return steer_towards(position, *target_point);
      return std::nullopt;
    }
    return steer_towards(position, path.front());
  }
  if (target_point) return steer_towards(position, *target_point);
  return std::nullopt;
}

std::optional<Vec2> target_point(const PathTarget& target, const ecs::Storage<TransformComponent>& transforms) {
  if (const Vec2* point = std::get_if<Vec2>(&target)) return *point;
  if (const ecs::Entity* followed = std::get_if<ecs::Entity>(&target)) {
    if (const TransformComponent* t = transforms.get(*followed)) return t->position.value;
  }
  return std::nullopt;
}

void PathFindingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double dt = world.fetch<core::gameworld::Time>().delta;
    auto& agents = world.write<PathAgent>();
    const auto& transforms = world.read<TransformComponent>();
    const PathFindingGrid& grid = world.fetch<PathFindingGrid>();

    // Every agent with a target counts its timer down each tick; the ones
    // whose search is due are served round-robin within the tick's budget.
    std::vector<std::uint32_t> due;
    ecs::join(world.entities(), agents, transforms).each([&](ecs::Entity e, PathAgent& a, const TransformComponent&) {
      if (std::holds_alternative<NoTarget>(a.target)) return;
      a.repath_timer -= dt;
      if (a.repath_timer < 0.0 || a.path_state == PathState::NotSearched) due.push_back(e.index);
    });

    const std::size_t n = due.size();
    const std::size_t first = static_cast<std::size_t>(std::lower_bound(due.begin(), due.end(), next_index_) - due.begin());
    for (std::size_t k = 0; k < std::min(n, kSearchesPerTick); ++k) {
      const std::uint32_t index = due[(first + k) % n];
      next_index_ = index + 1;
      PathAgent& a = agents.ref(index);
      a.repath_timer = a.repath_interval;
      const std::optional<Vec2> target = target_point(a.target, transforms);
      if (!target) continue;  // the followed entity is gone: nothing to search for
      search_agent_path(a, transforms.ref(index).position.value, *target, grid);
    }

    // Every agent with a goal that walks by its path input is steered along
    // its path, in index order and without a budget; it looks where it walks.
    // Agents without a goal keep their input as it is.
    const auto& walkers = world.read<PathInput>();
    auto& inputs = world.write<character::InputComponent>();
    ecs::join(walkers, transforms, agents, inputs)
        .each([&](const PathInput&, const TransformComponent& t, PathAgent& a, character::InputComponent& input) {
          if (std::holds_alternative<NoTarget>(a.target)) return;
          if (const auto movement = follow_path(a, t.position.value, target_point(a.target, transforms))) {
            input.move = *movement;
          }
          input.look = input.move;
        });
  });
}

}  // namespace velmoran::modules::pathfinding
