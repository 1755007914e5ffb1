#pragma once
// The arithmetic of the live minimap: the coarse grid the points are sorted
// into, the pixel position of a point on a player's minimap, and which points
// a player may see.
#include <cstddef>
#include <cstdint>

#include "core/ecs/entity.h"

namespace velmoran::modules::minimap {

// Bits of MinimapPoint::flags.
namespace point_flag {
inline constexpr std::uint8_t leader = 0x02;
inline constexpr std::uint8_t global = 0x04;
inline constexpr std::uint8_t hidden_from_strangers = 0x08;
inline constexpr std::uint8_t always_listed = 0x10;
inline constexpr std::uint8_t owner_only = 0x20;
}  // namespace point_flag

// One listed entity as the rebuild saw it.
struct MinimapPoint {
  ecs::Entity entity;
  float x = 0.0f;
  float y = 0.0f;
  std::uint16_t kind = 0;
  std::uint16_t icon = 0;
  std::uint8_t flags = 0;
};

struct MinimapCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(MinimapCell, MinimapCell) = default;
};

// The cell of (x, y): each coordinate divided by the cell size and rounded up.
MinimapCell minimap_cell_of(float x, float y, std::int32_t cell_size);

// A coordinate on the minimap: position / world size * minimap size,
// truncated, then held between 0 and the minimap size (both included).
std::uint16_t minimap_axis(float position, float world_size, std::int32_t minimap_size);

// Whether a player whose relation to the point's entity is `relation` (the
// whole byte of the relation test, 0 for none) may see it: not when the entity
// hides from strangers and the player is one; not when the entity shows itself
// to its owner only and the player is neither its parent (1) nor its child
// (2); not at night for an unrelated, non-global point.
bool point_visible_to(std::uint8_t relation, std::uint8_t flags, bool night);

}  // namespace velmoran::modules::minimap
