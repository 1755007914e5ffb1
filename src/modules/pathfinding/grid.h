#pragma once
// The walkability grid and the A* search over it.
//
// Cells are squares of 1.28 world units; cell (x, y) covers world x from
// 1.28x (included) to 1.28(x + 1) (excluded), likewise y. Each cell counts
// the static walls that cover it and is blocked while that count is above
// zero, so removing one of two overlapping walls keeps the shared cells
// blocked. Cells beyond the grid's width or height are free.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "modules/transform/vec2.h"
#include "utils/expected.h"

namespace velmoran::modules::physics {
class PhysicsWorld;
struct BodyHandle;
struct ColliderHandle;
struct Aabb;
}  // namespace velmoran::modules::physics

namespace velmoran::modules::pathfinding {

inline constexpr float kCellSize = 1.28f;
inline constexpr std::size_t kSearchLimit = 500;

struct Cell {
  std::size_t x = 0;
  std::size_t y = 0;
  friend constexpr bool operator==(Cell, Cell) = default;
};

class PathFindingGrid {
 public:
  PathFindingGrid() = default;
  // Every cell free. Sizes come from the map file and can be absurd: when
  // width x height cells can't be counted in a machine word this throws
  // std::length_error, and std::bad_alloc when the memory for them can't be
  // had. `create` gives both as an error instead.
  PathFindingGrid(std::size_t width, std::size_t height);

  // The grid, or "Can't build the path-finding grid of <w> x <h> cells: <why>".
  static Expected<PathFindingGrid> create(std::size_t width, std::size_t height);
  // A grid over a world of the given size in world units: the cell counts are
  // the sizes divided by 1.28, truncated and saturated (negative or NaN gives
  // 0, too large the largest machine word), then as `create`.
  static Expected<PathFindingGrid> for_world_size(float world_width, float world_height);

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }

  bool inside(std::size_t x, std::size_t y) const { return x < width_ && y < height_; }
  // Inside the grid and covered by at least one wall.
  bool is_blocked(std::size_t x, std::size_t y) const { return inside(x, y) && walls_[x * height_ + y] != 0; }
  std::uint16_t wall_count(std::size_t x, std::size_t y) const { return inside(x, y) ? walls_[x * height_ + y] : 0; }

  // One more (or one fewer) wall over a cell; cells outside are ignored.
  void add_wall(std::size_t x, std::size_t y);
  void remove_wall(std::size_t x, std::size_t y);

 private:
  std::size_t width_ = 0;
  std::size_t height_ = 0;
  std::vector<std::uint16_t> walls_;  // x major: [x * height + y]
};

enum class GridMark : std::uint8_t { Free, Blocked };

// The cells under a bounding box: x from trunc(min.x / 1.28) up to
// round(max.x / 1.28) excluded, likewise y; conversions saturate at 0.
// Blocked adds a wall to each such cell inside the grid, Free removes one.
void mark_path_grid_area(PathFindingGrid& grid, const physics::Aabb& box, GridMark mark);

// Marks the area of a collider when its body is static and both exist.
void update_path_grid_cell(PathFindingGrid& grid, const physics::BodyHandle& body,
                           const physics::ColliderHandle& collider, const physics::PhysicsWorld& world,
                           GridMark mark);

// Neighbours a path may step to from `c`, each at cost 1. Diagonals never
// cut a blocked corner; steps below 0 do not exist.
std::vector<Cell> path_grid_successors(Cell c, const PathFindingGrid& grid);

// A path of cells from start to goal, both included, or nothing. A blocked
// goal is replaced by the first free cell at distance 1, 2 or 3 along the
// axes. At most `limit - 1` cells are expanded.
std::optional<std::vector<Cell>> find_grid_path(const PathFindingGrid& grid, Cell start, Cell goal,
                                                std::size_t limit = kSearchLimit);

// Cell centres in world units.
std::vector<Vec2> path_cells_to_waypoints(const std::vector<Cell>& cells);

// The cell of a world position: negative coordinates give 0.
Cell cell_of_position(Vec2 p);

}  // namespace velmoran::modules::pathfinding
