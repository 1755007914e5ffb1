/*
 * Registers the game event system and gives the world an empty `EventManager` through the
 * descriptor returned by `world_module`.
 */
#include "modules/gameevents/module.h"

#include "core/gameworld/system_registry.h"
#include "modules/gameevents/components.h"
#include "modules/gameevents/systems/game_events.h"

namespace velmoran::modules::gameevents {
namespace {

Expected<bool> insert_event_manager(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  // Both maps start empty, so no event counts as active until one is added.
  world.insert_resource(EventManager{});
  return true;
}

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<GameEventSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "gameevents", .register_systems = register_systems, .set_up_world = insert_event_manager};
}

}  // namespace velmoran::modules::gameevents
