#pragma once
// The spatial hash's table sizes in the memory statistics.
#include <cstdint>

#include "core/gameworld/resources.h"

namespace velmoran::modules::spatial {

// "spatial_hash:map" (chunks), "spatial_hash:entity_to_chunk" (registered
// entities) and "spatial_hash:all_sets" (entries of all chunk sets), each the
// low 32 bits.
template <class SpatialHash>
void record_spatial_memory_stats(const SpatialHash& hash, core::gameworld::MemoryStatistics& stats) {
  stats.set("spatial_hash:map", static_cast<std::int32_t>(hash.chunk_count()));
  stats.set("spatial_hash:entity_to_chunk", static_cast<std::int32_t>(hash.registered_count()));
  stats.set("spatial_hash:all_sets", static_cast<std::int32_t>(hash.chunk_entries()));
}

}  // namespace velmoran::modules::spatial
