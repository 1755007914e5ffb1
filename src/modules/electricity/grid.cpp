#include "modules/electricity/grid.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace velmoran::modules::electricity {

Expected<ElectricityTileGrid> ElectricityTileGrid::create(std::size_t columns, std::size_t rows) {
  const auto refused = [&](std::string_view why) {
    return fail(fmt::format("Can't build the electricity grid of {} x {} cells: {}", columns, rows, why));
  };
  // Cells are numbered in 32 bits.
  if (rows != 0 && columns > std::numeric_limits<std::uint32_t>::max() / rows) return refused("too many cells");
  try {
    ElectricityTileGrid grid;
    grid.cells.resize(columns * rows);
    grid.columns = columns;
    grid.rows = rows;
    return grid;
  } catch (const std::length_error& e) {
    return refused(e.what());
  } catch (const std::bad_alloc&) {
    return refused("not enough memory");
  }
}

std::optional<std::size_t> ElectricityTileGrid::cell_at(Vec2 point) const {
  const float fx = std::floor(point.x / cell_size);
  const float fy = std::floor(point.y / cell_size);
  // Also false for NaN.
  if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(columns) && fy < static_cast<float>(rows))) {
    return std::nullopt;
  }
  const auto x = static_cast<std::size_t>(fx);
  const auto y = static_cast<std::size_t>(fy);
  // A float count may round up to the column count itself.
  if (x >= columns || y >= rows) return std::nullopt;
  return x * rows + y;
}

}  // namespace velmoran::modules::electricity
