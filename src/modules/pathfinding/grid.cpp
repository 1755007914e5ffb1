/*
 * Keeps a count of walls for each cell and runs an A* search over the cells whose count is zero.
 * Static colliders reach the counts through update_path_grid_cell and mark_path_grid_area;
 * find_grid_path reads them through successors_into, and its cells become world points in
 * path_cells_to_waypoints. A wall must be taken off with the same box that put it on, or the
 * counts drift. Cells outside the grid are free, so a search may wander past the edge and it is
 * the expansion limit that ends it.
 */
#include "modules/pathfinding/grid.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <queue>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "modules/physics/world.h"

namespace velmoran::modules::pathfinding {
namespace {

constexpr std::size_t kMaxIndex = std::numeric_limits<std::size_t>::max();

// Float to an unsigned machine word: negative and NaN give 0, too large gives the maximum.
std::size_t saturate(float v) {
  // Written as a negated test because every comparison with NaN is false, so NaN leaves here too.
  if (!(v > 0.0f)) return 0;
  // As a float this literal is 2^64, so whatever passes fits the cast below, which would be
  // undefined for larger values.
  if (v >= 18446744073709551615.0f) return kMaxIndex;
  return static_cast<std::size_t>(v);
}

// Multiplying only x keeps (1, 2) and (2, 1) apart; the shift and second multiply spread nearby
// cells over the buckets.
struct CellHash {
  std::size_t operator()(Cell c) const noexcept {
    std::uint64_t v = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(c.y);
    v ^= v >> 31;
    return static_cast<std::size_t>(v * 0xBF58476D1CE4E5B9ull);
  }
};

// Subtracts the smaller from the larger because the coordinates are unsigned. A diagonal step
// costs 1 but lowers this by 2: (0, 0) to (3, 3) gives 6 where three steps do, so the search leans
// towards the goal and its path need not be the shortest.
std::size_t manhattan(Cell a, Cell b) {
  return (a.x > b.x ? a.x - b.x : b.x - a.x) + (a.y > b.y ? a.y - b.y : b.y - a.y);
}

}  // namespace

PathFindingGrid::PathFindingGrid(std::size_t width, std::size_t height) : width_(width), height_(height) {
  std::size_t cells = 0;
  // A wrapped product would allocate too few cells while inside() still accepts the full sizes:
  // 2^32 x 2^32 wraps to 0.
  if (__builtin_mul_overflow(width, height, &cells)) {
    throw std::length_error("the number of cells is beyond the range of a machine word");
  }
  // No map comes near this (the bundled one has 10,000 cells); refusing it up
  // front means no allocator is ever asked for an absurd block.
  constexpr std::size_t kMaxCells = std::size_t{1} << 32;
  if (cells > kMaxCells) throw std::length_error("more cells than any map can use (at most 2^32)");
  walls_.assign(cells, 0);
}

Expected<PathFindingGrid> PathFindingGrid::create(std::size_t width, std::size_t height) {
  const auto refused = [&](std::string_view why) {
    return fail(fmt::format("Can't build the path-finding grid of {} x {} cells: {}", width, height, why));
  };
  try {
    return PathFindingGrid(width, height);
  } catch (const std::length_error& e) {
    return refused(e.what());
  } catch (const std::bad_alloc&) {
    return refused("not enough memory");
  }
}

Expected<PathFindingGrid> PathFindingGrid::for_world_size(float world_width, float world_height) {
  // Truncation leaves out a partial last cell: a world 10 wide gets 7 columns (10 / 1.28 = 7.8),
  // and the strip beyond them is never blocked.
  return create(saturate(world_width / kCellSize), saturate(world_height / kCellSize));
}

void PathFindingGrid::add_wall(std::size_t x, std::size_t y) {
  if (!inside(x, y)) return;
  std::uint16_t& n = walls_[x * height_ + y];
  // Stops at 65535, since wrapping to 0 would open a walled cell.
  if (n < std::numeric_limits<std::uint16_t>::max()) ++n;
}

void PathFindingGrid::remove_wall(std::size_t x, std::size_t y) {
  if (!inside(x, y)) return;
  std::uint16_t& n = walls_[x * height_ + y];
  // A removal without a matching wall leaves 0 instead of wrapping to a blocked 65535.
  if (n > 0) --n;
}

void mark_path_grid_area(PathFindingGrid& grid, const physics::Aabb& box, GridMark mark) {
  // The low edge is cut and the high edge rounded, so a box has to reach half of its last cell to
  // cover it. From 1.0 to 3.0 gives 0 up to 2 (2.34 rounded), cells 0 and 1; a thin box from 1.4
  // to 1.8 gives 1 up to 1 and marks nothing.
  const std::size_t x0 = saturate(std::trunc(box.min.x / kCellSize));
  const std::size_t y0 = saturate(std::trunc(box.min.y / kCellSize));
  const std::size_t x1 = std::min(saturate(std::round(box.max.x / kCellSize)), grid.width());
  const std::size_t y1 = std::min(saturate(std::round(box.max.y / kCellSize)), grid.height());
  for (std::size_t x = x0; x < x1; ++x) {
    for (std::size_t y = y0; y < y1; ++y) {
      if (mark == GridMark::Blocked) {
        grid.add_wall(x, y);
      } else {
        grid.remove_wall(x, y);
      }
    }
  }
}

void update_path_grid_cell(PathFindingGrid& grid, const physics::BodyHandle& body,
                           const physics::ColliderHandle& collider, const physics::PhysicsWorld& world,
                           GridMark mark) {
  // Both lookups are needed for Free as well, so the body and collider must still be in the world,
  // and the body still static, when their walls are taken off.
  const auto state = world.body(body);
  if (!state || state->status != physics::BodyStatus::Static) return;
  const auto info = world.collider(collider);
  if (!info) return;
  mark_path_grid_area(grid, info->aabb, mark);
}

namespace {

// The neighbours of `c` in their fixed order, written into `out`; returns how many.
std::size_t successors_into(Cell c, const PathFindingGrid& grid, Cell (&out)[8]) {
  const std::size_t x = c.x;
  const std::size_t y = c.y;
  const bool has_left = x > 0;
  const bool has_down = y > 0;
  // Guards only against x + 1 wrapping to 0; the grid's own width is no limit here.
  const bool has_right = x < kMaxIndex;
  const bool has_up = y < kMaxIndex;
  auto blocked = [&](std::size_t cx, std::size_t cy) { return grid.is_blocked(cx, cy); };
  const bool left_free = has_left && !blocked(x - 1, y);
  const bool right_free = has_right && !blocked(x + 1, y);
  const bool down_free = has_down && !blocked(x, y - 1);
  const bool up_free = has_up && !blocked(x, y + 1);

  std::size_t n = 0;
  if (left_free) out[n++] = {x - 1, y};
  if (right_free) out[n++] = {x + 1, y};
  if (down_free) out[n++] = {x, y - 1};
  if (up_free) out[n++] = {x, y + 1};
  // A diagonal needs both cells beside it free, so it never cuts a corner.
  if (left_free && down_free && !blocked(x - 1, y - 1)) out[n++] = {x - 1, y - 1};
  if (right_free && up_free && !blocked(x + 1, y + 1)) out[n++] = {x + 1, y + 1};
  if (right_free && down_free && !blocked(x + 1, y - 1)) out[n++] = {x + 1, y - 1};
  if (left_free && up_free && !blocked(x - 1, y + 1)) out[n++] = {x - 1, y + 1};
  return n;
}

}  // namespace

std::vector<Cell> path_grid_successors(Cell c, const PathFindingGrid& grid) {
  Cell buffer[8];
  const std::size_t n = successors_into(c, grid, buffer);
  return std::vector<Cell>(buffer, buffer + n);
}

std::optional<std::vector<Cell>> find_grid_path(const PathFindingGrid& grid, Cell start, Cell goal,
                                                std::size_t limit) {
  if (grid.is_blocked(goal.x, goal.y)) {
    std::optional<Cell> replacement;
    // Tries the four straight directions at each distance before going further out: with (5, 5)
    // and (6, 5) blocked and (4, 5) free, the goal becomes (4, 5).
    for (std::size_t k = 1; k <= 3 && !replacement; ++k) {
      const std::size_t gx = goal.x;
      const std::size_t gy = goal.y;
      // Order: right, left, up, down. A cell below zero lies outside the grid,
      // so it counts as free and is taken, but no path can ever reach it.
      const struct {
        bool below_zero, overflows;
        std::size_t x, y;
      } candidates[4] = {
          {false, gx > kMaxIndex - k, gx + k, gy},
          {gx < k, false, gx - k, gy},
          {false, gy > kMaxIndex - k, gx, gy + k},
          {gy < k, false, gx, gy - k},
      };
      for (const auto& c : candidates) {
        if (c.overflows) continue;
        if (c.below_zero) return std::nullopt;
        if (!grid.is_blocked(c.x, c.y)) {
          replacement = Cell{c.x, c.y};
          break;
        }
      }
    }
    if (!replacement) return std::nullopt;
    goal = *replacement;
  }

  struct Open {
    std::size_t f;
    std::size_t g;
    Cell cell;
  };
  // Smallest estimate first; among equal estimates the larger cost so far first.
  auto later = [](const Open& a, const Open& b) { return a.f != b.f ? a.f > b.f : a.g < b.g; };
  // The queue puts on top what the comparator ranks last, hence the reversed tests: f 6 comes
  // before f 7, and at equal f, g 4 before g 2.
  std::priority_queue<Open, std::vector<Open>, decltype(later)> open(later);
  struct Node {
    std::size_t g;
    Cell parent;
    bool has_parent;
  };
  std::unordered_map<Cell, Node, CellHash> nodes;
  nodes.reserve(std::min<std::size_t>(limit, 4096) * 4);

  // The start is not tested for walls, so an agent standing in a blocked cell can still walk out.
  nodes[start] = {0, start, false};
  open.push({manhattan(start, goal), 0, start});
  std::size_t expansions = 0;
  while (!open.empty()) {
    const Open cur = open.top();
    open.pop();
    if (cur.cell == goal) {
      std::vector<Cell> path;
      Cell c = cur.cell;
      // Parents lead from goal to start, so the list is built backwards and then reversed. The
      // walk ends at the start, which keeps cost 0 and never gains a parent.
      for (;;) {
        path.push_back(c);
        const Node& n = nodes.at(c);
        if (!n.has_parent) break;
        c = n.parent;
      }
      std::reverse(path.begin(), path.end());
      return path;
    }
    if (cur.g > nodes.at(cur.cell).g) continue;  // a better way here was found after this entry
    // Counted before the test, so with a limit of 500 the last 499 neighbour lookups are the
    // budget. Popping continues because the goal may already be queued.
    ++expansions;
    if (expansions >= limit) continue;  // budget spent: no more neighbours, drain the open list
    Cell next[8];
    const std::size_t count = successors_into(cur.cell, grid, next);
    for (std::size_t i = 0; i < count; ++i) {
      const Cell n = next[i];
      const std::size_t g = cur.g + 1;
      auto it = nodes.find(n);
      // Equal cost keeps the first parent. A cheaper way pushes a second entry, and the old one is
      // dropped when popped.
      if (it != nodes.end() && it->second.g <= g) continue;
      nodes[n] = {g, cur.cell, true};
      open.push({g + manhattan(n, goal), g, n});
    }
  }
  return std::nullopt;
}

std::vector<Vec2> path_cells_to_waypoints(const std::vector<Cell>& cells) {
  std::vector<Vec2> out;
  out.reserve(cells.size());
  for (Cell c : cells) {
    // Half a cell is added to reach the centre: column 2 gives 2.56 + 0.64 = 3.2.
    out.push_back({kCellSize * static_cast<float>(c.x) + 0.64f, kCellSize * static_cast<float>(c.y) + 0.64f});
  }
  return out;
}

Cell cell_of_position(Vec2 p) {
  // There is no upper clamp, so a position past the map gives a cell outside the grid.
  return {saturate(std::max(0.0f, p.x) / kCellSize), saturate(std::max(0.0f, p.y) / kCellSize)};
}

}  // namespace velmoran::modules::pathfinding
