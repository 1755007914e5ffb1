#include "modules/minimap/minimap_points.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/saturating.h"

namespace velmoran::modules::minimap {

MinimapCell minimap_cell_of(float x, float y, std::int32_t cell_size) {
  const float size = static_cast<float>(cell_size);
  return {saturate_i32(std::ceil(x / size)), saturate_i32(std::ceil(y / size))};
}

std::uint16_t minimap_axis(float position, float world_size, std::int32_t minimap_size) {
  const float scaled = position / world_size * static_cast<float>(minimap_size);
  const std::int32_t v = std::clamp(saturate_i32(scaled), 0, std::max(minimap_size, 0));
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu);
}

bool point_visible_to(std::uint8_t relation, std::uint8_t flags, bool night) {
  if (relation == 0 && (flags & point_flag::hidden_from_strangers)) return false;
  if (relation != 1 && relation != 2 && (flags & point_flag::owner_only)) return false;
  if (night && relation == 0 && !(flags & point_flag::global)) return false;
  return true;
}

}  // namespace velmoran::modules::minimap
