#include "modules/spatial/module.h"

#include "modules/spatial/systems/spatial_hash.h"

namespace velmoran::modules::spatial {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SpatialHashSystem>(registry);
}

}  // namespace velmoran::modules::spatial
