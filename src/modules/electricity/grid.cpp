/*
 * Builds the empty electricity grid and returns an uncountable size or a failed allocation as an
 * error value instead of letting an exception out.
 */
#include "modules/electricity/grid.h"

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
    grid.cells.assign(columns * rows, CellList{});
    grid.columns = columns;
    grid.rows = rows;
    return grid;
  } catch (const std::length_error& e) {
    return refused(e.what());
  } catch (const std::bad_alloc&) {
    return refused("not enough memory");
  }
}

}  // namespace velmoran::modules::electricity
