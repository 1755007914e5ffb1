/*
 * Ties the announcement system to the game world: world_module returns a named descriptor carrying
 * register_systems, which adds the system to a registry.
 */
#include "modules/announcement/module.h"

#include "modules/announcement/systems/announcement_system.h"

namespace velmoran::modules::announcement {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<AnnouncementSystem>(registry);
}

core::gameworld::WorldModule world_module() { return {.name = "announcement", .register_systems = register_systems}; }

}  // namespace velmoran::modules::announcement
