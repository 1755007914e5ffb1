/*
 * Checks the path-finding grid and the search over it, with cells 1.28 world units wide. Grids are
 * filled from text rows, single walls, boxes or physics bodies, then queried cell by cell. Walls
 * are counted per cell, and both the successor function and the search treat a cell with a count
 * above zero as blocked. The search cases give a start, a goal and an expansion limit, and check
 * the length, the ends and each step of the path. Conversions between positions, world sizes and
 * cells follow, and then sizes too large to hold.
 */
#include "modules/pathfinding/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "modules/physics/world.h"

namespace velmoran::modules::pathfinding {
namespace grid_cases {

using physics::Aabb;

// Builds a grid from rows of text, top row first: '#' blocked, '.' free.
PathFindingGrid grid_from(std::initializer_list<const char*> rows_top_first) {
  // Strings give each row a length and an index. At least one row is needed, and none may be
  // shorter than the first, whose length becomes the width.
  std::vector<std::string> rows(rows_top_first.begin(), rows_top_first.end());
  const std::size_t h = rows.size();
  const std::size_t w = rows.front().size();
  PathFindingGrid g(w, h);
  // Text runs downwards while y runs upwards, so the row index is flipped: with four rows, a '#'
  // in the second line (r = 1) lands at y = 4 - 1 - 1 = 2.
  for (std::size_t r = 0; r < h; ++r)
    for (std::size_t x = 0; x < w; ++x)
      if (rows[r][x] == '#') g.add_wall(x, h - 1 - r);
  return g;
}

TEST(PathGrid, BoundingBoxesBlockTheCellsTheyCover) {
  struct Case {
    const char* what;
    Aabb box;
    std::vector<Cell> blocked;
  };
  // In cell units the box 1..2 is 0.78..1.56 and takes cells 0 and 1, while 0.5..0.6 is 0.39..0.47
  // and takes none, so merely touching a cell does not block it.
  const Case cases[] = {
      {"1..2 blocks cells 0-1", {{1.0f, 1.0f}, {2.0f, 2.0f}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"tiny box blocks nothing", {{0.5f, 0.5f}, {0.6f, 0.6f}}, {}},
      {"negative corner clamps to 0", {{-5, -5}, {1.0f, 1.0f}}, {{0, 0}}},
      {"beyond the grid is skipped", {{4.0f, 0}, {9.0f, 1.0f}}, {{3, 0}}},
  };
  for (const auto& c : cases) {
    PathFindingGrid g(4, 4);
    mark_path_grid_area(g, c.box, GridMark::Blocked);
    std::vector<Cell> got;
    // The vectors are compared in order, so the expected cells above must be listed by x first and
    // then by y, as this scan finds them.
    for (std::size_t x = 0; x < 4; ++x)
      for (std::size_t y = 0; y < 4; ++y)
        if (g.is_blocked(x, y)) got.push_back({x, y});
    EXPECT_EQ(got, c.blocked) << c.what;
  }
}

TEST(PathGrid, OverlappingWallsKeepSharedCellsBlockedUntilTheLastGoes) {
  PathFindingGrid g(10, 10);
  const Aabb a{{0, 0}, {3.84f, 2.56f}};     // cells x 0-2, y 0-1
  const Aabb b{{2.56f, 0}, {6.4f, 1.28f}};  // cells x 2-4, y 0
  mark_path_grid_area(g, a, GridMark::Blocked);
  mark_path_grid_area(g, b, GridMark::Blocked);
  EXPECT_EQ(g.wall_count(2, 0), 2u);

  // Freeing a lowers the count of (2, 0) from 2 to 1, while (0, 0) and (2, 1), which only a
  // covered, drop to 0.
  mark_path_grid_area(g, a, GridMark::Free);
  EXPECT_TRUE(g.is_blocked(2, 0)) << "b still covers it";
  EXPECT_TRUE(g.is_blocked(4, 0));
  EXPECT_FALSE(g.is_blocked(0, 0));
  EXPECT_FALSE(g.is_blocked(2, 1));

  mark_path_grid_area(g, b, GridMark::Free);
  mark_path_grid_area(g, b, GridMark::Free);  // an extra free never goes below zero
  EXPECT_FALSE(g.is_blocked(2, 0));
  // Had the extra free left a debt, this mark would only pay it off and (2, 0) would still read as
  // free.
  mark_path_grid_area(g, b, GridMark::Blocked);
  EXPECT_TRUE(g.is_blocked(2, 0));
}

TEST(PathGrid, OnlyStaticBodiesMarkTheGrid) {
  physics::PhysicsWorld world;
  const physics::ColliderDesc wall{physics::CollisionShape::rectangle(1.28f, 1.28f), {}, {}, false};
  // The centre 2.56 is the edge between cells 1 and 2, so the wall covers both on each axis and
  // leaves cell 3 free.
  const auto fixed = world.insert_body({.position = {2.56f, 2.56f}, .status = physics::BodyStatus::Static});
  const auto fixed_collider = world.attach_collider(fixed, wall);
  // No status is given, and the default must not count as static. At 7.68 the body straddles cells
  // 5 and 6, the ones checked below.
  const auto moving = world.insert_body({.position = {7.68f, 7.68f}});
  const auto moving_collider = world.attach_collider(moving, wall);

  PathFindingGrid g(10, 10);
  update_path_grid_cell(g, fixed, fixed_collider, world, GridMark::Blocked);
  update_path_grid_cell(g, moving, moving_collider, world, GridMark::Blocked);
  EXPECT_TRUE(g.is_blocked(1, 1));
  EXPECT_TRUE(g.is_blocked(2, 2));
  EXPECT_FALSE(g.is_blocked(3, 3));
  EXPECT_FALSE(g.is_blocked(5, 5));
  EXPECT_FALSE(g.is_blocked(6, 6));

  // Once the body is gone its box can't be found, so the cells stay blocked: a wall has to be
  // freed while its body still exists.
  world.remove_body(fixed);
  update_path_grid_cell(g, fixed, fixed_collider, world, GridMark::Free);  // gone: does nothing
  EXPECT_TRUE(g.is_blocked(1, 1));
}

TEST(PathGrid, SuccessorsNeverCutABlockedCorner) {
  const PathFindingGrid g = grid_from({
      "....",
      ".#..",
      "....",
      "....",
  });  // blocked cell (1, 2)
  struct Case {
    Cell from;
    std::vector<Cell> expected;
  };
  // The order is part of the expectation: left, right, down, up, then down-left, up-right,
  // down-right, up-left, with the cells that are ruled out left out. The last case shows all
  // eight.
  const Case cases[] = {
      // (0,0): no left/down neighbours; up-right diagonal allowed.
      {{0, 0}, {{1, 0}, {0, 1}, {1, 1}}},
      // (2,1): the up-left diagonal (1,2) is itself blocked; (1,1)/(2,2) free so other diagonals stay.
      {{2, 1}, {{1, 1}, {3, 1}, {2, 0}, {2, 2}, {1, 0}, {3, 2}, {3, 0}}},
      // (0,1): up leads into the corner of (1,2): the (1,2) diagonal is blocked, the cell (1,1) stays.
      {{0, 1}, {{1, 1}, {0, 0}, {0, 2}, {1, 0}}},
      // (2,2): left neighbour blocked, so both left diagonals are cut.
      {{2, 2}, {{3, 2}, {2, 1}, {2, 3}, {3, 3}, {3, 1}}},
      // Beyond the grid every cell is free.
      {{4, 4}, {{3, 4}, {5, 4}, {4, 3}, {4, 5}, {3, 3}, {5, 5}, {5, 3}, {3, 5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_grid_successors(c.from, g), c.expected) << c.from.x << "," << c.from.y;
  }
}

TEST(PathSearch, Cases) {
  const PathFindingGrid walled = grid_from({
      "..........",
      "..........",
      "#########.",
      "..........",
      "..........",
  });
  // Cells outside the grid are free, so a search from outside the ring never runs out of cells to
  // try, and only the limit ends it.
  const PathFindingGrid boxed = grid_from({
      ".......",
      ".#####.",
      ".#...#.",
      ".#...#.",
      ".#...#.",
      ".#####.",
      ".......",
  });
  // The block spans cells 5 to 11. From (8, 8) it reaches three cells out in each direction, while
  // (11, 8) has the free cell (12, 8) on its right.
  PathFindingGrid solid(20, 20);
  for (std::size_t x = 5; x < 12; ++x)
    for (std::size_t y = 5; y < 12; ++y) solid.add_wall(x, y);

  struct Case {
    const char* what;
    const PathFindingGrid* grid;
    Cell start, goal;
    std::size_t limit;
    std::optional<std::size_t> length;  // cells in the path, nothing: no path
    std::optional<Cell> ends_at;
  };
  // Lengths count both ends. Around the wall: 9 steps to (9, 1), 2 straight up through the gap at
  // (9, 2), since a diagonal would cut the corner of (8, 2), and 9 back to (0, 4) make 20 steps,
  // so 21 cells.
  const Case cases[] = {
      {"same cell", &walled, {3, 0}, {3, 0}, 500, 1, Cell{3, 0}},
      {"straight", &walled, {0, 0}, {5, 0}, 500, 6, Cell{5, 0}},
      {"diagonal steps cost one", &walled, {0, 0}, {4, 1}, 500, 5, Cell{4, 1}},
      {"around the wall's end, no corner cutting", &walled, {0, 0}, {0, 4}, 500, 21, Cell{0, 4}},
      {"enclosed goal: unreachable inside the limit", &boxed, {0, 0}, {3, 3}, 500, std::nullopt, std::nullopt},
      {"blocked goal replaced by the right neighbour", &walled, {0, 0}, {8, 2}, 500, 11, Cell{9, 2}},
      {"blocked goal, right blocked too: the cell above", &walled, {0, 0}, {3, 2}, 500, 18, Cell{3, 3}},
      {"all twelve candidates blocked", &solid, {0, 0}, {8, 8}, 500, std::nullopt, std::nullopt},
      {"blocked goal at the edge of a block", &solid, {0, 0}, {11, 8}, 500, 17, Cell{12, 8}},
      {"start inside a wall still searches", &walled, {4, 2}, {4, 4}, 500, 3, Cell{4, 4}},
      {"path beyond the grid", &walled, {9, 4}, {14, 4}, 500, 6, Cell{14, 4}},
      {"limit too small for the detour", &walled, {0, 0}, {0, 4}, 10, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = find_grid_path(*c.grid, c.start, c.goal, c.limit);
    ASSERT_EQ(path.has_value(), c.length.has_value()) << c.what;
    if (!path) continue;
    EXPECT_EQ(path->size(), *c.length) << c.what;
    EXPECT_EQ(path->front(), c.start) << c.what;
    EXPECT_EQ(path->back(), *c.ends_at) << c.what;
    // Neighbouring cells differ by at most one on each axis. The smaller coordinate is taken from
    // the larger so that an unsigned difference can't wrap. The start itself is not tested for
    // walls, as one case begins inside one.
    for (std::size_t i = 1; i < path->size(); ++i) {
      const Cell a = (*path)[i - 1], b = (*path)[i];
      EXPECT_LE(std::max(a.x > b.x ? a.x - b.x : b.x - a.x, a.y > b.y ? a.y - b.y : b.y - a.y), 1u) << c.what;
      EXPECT_FALSE(c.grid->is_blocked(b.x, b.y)) << c.what;
    }
  }
}

// The left candidate comes before the one above, so leaving the grid at x = -1 ends the search
// even though (0, 3) is free.
TEST(PathSearch, NegativeReplacementCandidateEndsWithoutPath) {
  PathFindingGrid g(5, 5);
  g.add_wall(0, 2);
  g.add_wall(1, 2);  // right of the goal blocked, left of it would be x = -1
  EXPECT_FALSE(find_grid_path(g, {4, 4}, {0, 2}).has_value());
}

TEST(PathSearch, ExpansionLimitCountsNeighbourRequests) {
  // In the open plane a goal 30 cells away along a diagonal is found with
  // few expansions; behind a long wall it needs more than the limit allows.
  PathFindingGrid wall(60, 60);
  // The only gap in the column is (30, 59), so going from (29, 0) to (31, 0) takes 59 steps up, 2
  // across and 59 down, although the goal is two columns away.
  for (std::size_t y = 0; y < 59; ++y) wall.add_wall(30, y);
  EXPECT_TRUE(find_grid_path(wall, {29, 0}, {29, 30}, 500).has_value());
  EXPECT_FALSE(find_grid_path(wall, {29, 0}, {31, 0}, 500).has_value());
  EXPECT_TRUE(find_grid_path(wall, {29, 0}, {31, 0}, 100000).has_value());
  // Goal taken straight from the open list once the limit is spent: with a
  // limit of 2 only the start is expanded, and its neighbour is the goal.
  EXPECT_TRUE(find_grid_path(wall, {0, 0}, {1, 1}, 2).has_value());
  // The cell (2, 2) is two steps off and enters the open list only after a neighbour of the start
  // is expanded, which the limit no longer allows.
  EXPECT_FALSE(find_grid_path(wall, {0, 0}, {2, 2}, 2).has_value());
}

// A centre is (cell + 0.5) * 1.28, so cell 3 gives 4.48. Positions round down, with 2.56 on an
// edge going to the upper cell 2, and negative or NaN coordinates give 0. World sizes round down
// too: 100 / 1.28 = 78.1 gives 78 columns.
TEST(PathSearch, WaypointsAreCellCentresAndPositionsClampAtZero) {
  const auto w = path_cells_to_waypoints({{3, 4}, {0, 0}});
  EXPECT_NEAR(w[0].x, 4.48f, 1e-5);
  EXPECT_NEAR(w[0].y, 5.76f, 1e-5);
  EXPECT_NEAR(w[1].x, 0.64f, 1e-5);
  EXPECT_EQ(cell_of_position({-3, 2.56f}), (Cell{0, 2}));
  EXPECT_EQ(cell_of_position({1.27f, NAN}), (Cell{0, 0}));
  EXPECT_EQ(PathFindingGrid::for_world_size(100, 12.8f)->width(), 78u);
  EXPECT_EQ(PathFindingGrid::for_world_size(100, 12.8f)->height(), 10u);
}

// Map sizes come from the map file: absurd ones saturate, and a grid whose
// cells can't be held is an error for the map loader, never a crash.
TEST(PathGrid, AbsurdSizesAreAnErrorWhenTheCellsCantBeHeld) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* what;
    std::size_t width, height;
    bool held;
  };
  // With a 64-bit size_t, 2^33 * 2^31 wraps to 0 and kMax * kMax wraps to 1, so a plain product
  // would pass for a tiny grid. Zero rows need no cells, so even the largest width can be held.
  const Case cases[] = {
      {"cell count wraps to zero", std::size_t{1} << 33, std::size_t{1} << 31, false},
      {"cell count wraps to a small number", kMax, kMax, false},
      {"saturated width, two rows", kMax, 2, false},
      {"saturated width, one row", kMax, 1, false},
      {"more cells than memory", std::size_t{1} << 40, std::size_t{1} << 20, false},
      {"saturated width, no rows", kMax, 0, true},
      {"ordinary", 100, 50, true},
  };
  for (const Case& c : cases) {
    auto grid = PathFindingGrid::create(c.width, c.height);
    ASSERT_EQ(grid.has_value(), c.held) << c.what;
    if (!grid) {
      EXPECT_NE(grid.error().find("path-finding grid"), std::string::npos) << c.what << ": " << grid.error();
      continue;
    }
    EXPECT_EQ(grid->width(), c.width) << c.what;
    EXPECT_EQ(grid->height(), c.height) << c.what;
    // This is the last cell of the 100 by 50 grid. In the grid without rows it lies outside, where
    // adding a wall must have no effect.
    grid->add_wall(99, 49);
    EXPECT_EQ(grid->is_blocked(99, 49), c.height > 0) << c.what;
  }

  struct WorldCase {
    float width, height;
    bool held;
  };
  // A height of 2 gives one row (1.56 rounded down), which an infinite width makes too large,
  // while a height of 1 gives no rows and is held. Negative and NaN sizes become 0.
  const WorldCase worlds[] = {{1e30f, 1e30f, false}, {INFINITY, 2, false}, {INFINITY, 1, true}, {-5, NAN, true}, {128, 64, true}};
  for (const WorldCase& c : worlds) {
    EXPECT_EQ(PathFindingGrid::for_world_size(c.width, c.height).has_value(), c.held) << c.width << " x " << c.height;
  }
}

}  // namespace grid_cases
}  // namespace velmoran::modules::pathfinding
