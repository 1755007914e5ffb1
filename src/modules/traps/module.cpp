/*
 * Describes the trap module to the game world: its component kind, its system and a setup step
 * that provides the two resources.
 */
#include "modules/traps/module.h"

#include "core/ecs/event_channel.h"
#include "modules/traps/components.h"
#include "modules/traps/systems/traps.h"

namespace velmoran::modules::traps {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TrapComponent", &core::gameworld::register_kind<TrapComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TrapSystem>(registry);
}

Expected<bool> insert_trap_resources(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  // Each resource is inserted only when absent, so entries or events already in the world are not
  // replaced by empty ones.
  if (!world.has_resource<TrappedEntities>()) world.insert_resource(TrappedEntities{});
  if (!world.has_resource<ecs::EventChannel<TrapEvent>>()) world.insert_resource(ecs::EventChannel<TrapEvent>{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "traps",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_trap_resources};
}

}  // namespace velmoran::modules::traps
