/*
 * Describes the `spatial` module to the game world: one callback registers SpatialHashSystem, the
 * other records the sizes of the spatial hash.
 */
#include "modules/spatial/module.h"

#include "modules/spatial/memory_stats.h"
#include "modules/spatial/resources.h"
#include "modules/spatial/systems/spatial_hash.h"

namespace velmoran::modules::spatial {
namespace {

// A world without a SpatialHash is left alone, so its statistics get no spatial entries, not even
// zeros.
void record_spatial_hash_stats(const ecs::World& world, core::gameworld::MemoryStatistics& stats) {
  if (const auto* hash = world.try_fetch<SpatialHash>()) record_spatial_memory_stats(*hash, stats);
}

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SpatialHashSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "spatial", .register_systems = register_systems, .record_memory = record_spatial_hash_stats};
}

}  // namespace velmoran::modules::spatial
