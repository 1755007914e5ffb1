#pragma once
// The spatial hash the game uses: entities by chunk of 20 world units on a
// fixed 50 x 50 grid.
#include "core/ecs/entity.h"
#include "modules/spatial/spatial_hash.h"

namespace velmoran::modules::spatial {

inline constexpr std::size_t kChunkSize = 20;
inline constexpr std::size_t kEntityCapacity = 1000;
inline constexpr std::size_t kChunkCapacity = 10;
inline constexpr std::size_t kChunksPerSide = 50;

using SpatialHash = SpatialHashGenericFlatten<ecs::Entity, ecs::EntityHash>;

inline SpatialHash make_game_spatial_hash() {
  return SpatialHash(kChunkSize, kEntityCapacity, kChunkCapacity, kChunksPerSide, kChunksPerSide);
}

}  // namespace velmoran::modules::spatial
