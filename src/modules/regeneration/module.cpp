/*
 * Describes the regeneration module to the game world: its component kind, its system, and a
 * set-up hook that provides the event channel which RegenerationSystem::step fetches.
 */
#include "modules/regeneration/module.h"

#include "core/ecs/event_channel.h"
#include "modules/regeneration/components.h"
#include "modules/regeneration/systems/regeneration.h"

namespace velmoran::modules::regeneration {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"RegenerationComponent", &core::gameworld::register_kind<RegenerationComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<RegenerationSystem>(registry);
}

Expected<bool> insert_restored_channel(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  // Only a world without the channel gets one, so a channel inserted by an earlier set-up step
  // stays in place with its events.
  if (!world.has_resource<ecs::EventChannel<HealthRestoredEvent>>()) {
    world.insert_resource(ecs::EventChannel<HealthRestoredEvent>{});
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "regeneration",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_restored_channel};
}

}  // namespace velmoran::modules::regeneration
