/*
 * Describes this module to the game world as a name and a callback; SerializationSystem enters a
 * registry only when that callback is called with it.
 */
#include "modules/serialization/module.h"

#include "core/gameworld/system_registry.h"
#include "modules/serialization/systems/serialization.h"

namespace velmoran::modules::serialization {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SerializationSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "serialization", .register_systems = register_systems}; }

}  // namespace velmoran::modules::serialization
