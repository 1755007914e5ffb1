#pragma once
// The electricity grid: the map cut into square cells of 1.28 world units,
// each listing the electrical parts that stand in it. Map loading puts it in
// the world; the electricity step fills and empties the cells. The lists are
// kept in pages made where parts stand (paged_cells.h).
#include <cstddef>
#include <cstdint>
#include <optional>

#include <boost/container/small_vector.hpp>

#include "core/ecs/entity.h"
#include "modules/electricity/paged_cells.h"
#include "modules/transform/vec2.h"
#include "utils/expected.h"

namespace velmoran::modules::electricity {

inline constexpr float kElectricityCellSize = 1.28f;

// World resource. Cell (x, y) covers world x from 1.28x (included) to
// 1.28(x + 1) (excluded), likewise y; it is `cells[x * rows + y]` (to read;
// `cells.edit(x * rows + y)` to change).
struct ElectricityTileGrid {
  using CellList = boost::container::small_vector<ecs::Entity, 4>;
  PagedCells<CellList> cells;
  std::size_t columns = 0;
  std::size_t rows = 0;
  float cell_size = kElectricityCellSize;

  // Every cell empty; "Can't build the electricity grid of <c> x <r> cells:
  // <why>" when the cells can't be counted or had.
  static Expected<ElectricityTileGrid> create(std::size_t columns, std::size_t rows);

  struct Place {
    std::size_t column = 0;
    std::size_t row = 0;
    std::size_t cell = 0;  // column * rows + row
  };
  // The cell under a point; none outside the grid or for a non-finite point.
  std::optional<Place> place_of(Vec2 point) const {
    const float fx = point.x / cell_size;
    const float fy = point.y / cell_size;
    // Also false for NaN. From 0 on, truncation is the floor.
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(columns) && fy < static_cast<float>(rows))) {
      return std::nullopt;
    }
    const auto x = static_cast<std::size_t>(fx);
    const auto y = static_cast<std::size_t>(fy);
    // A float count may round up to the column count itself.
    if (x >= columns || y >= rows) return std::nullopt;
    return Place{x, y, x * rows + y};
  }
  std::optional<std::size_t> cell_at(Vec2 point) const {
    const auto place = place_of(point);
    return place ? std::optional<std::size_t>(place->cell) : std::nullopt;
  }
};

}  // namespace velmoran::modules::electricity
