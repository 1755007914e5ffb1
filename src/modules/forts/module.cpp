/*
 * Ties the forts code into the world: `world_module` bundles the component kind, the system
 * registration and the world set-up into one descriptor. Set-up makes sure the force-spawn channel
 * exists, because `FortsSystem::run` fetches it without a null test.
 */
#include "modules/forts/module.h"

#include <array>

#include "core/ecs/event_channel.h"
#include "modules/forts/components.h"
#include "modules/forts/systems/forts.h"
#include "modules/gamemode/components.h"

namespace velmoran::modules::forts {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"FortComponent", &core::gameworld::register_kind<FortComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<FortsSystem>(registry);
}

Expected<bool> set_up_forts(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  // The battle royale and the item platforms share the channel.
  if (!world.has_resource<ecs::EventChannel<gamemode::FortSpawnAllEvent>>()) {
    // Inserted only when absent, so a channel that another module has already set up is kept.
    world.insert_resource(ecs::EventChannel<gamemode::FortSpawnAllEvent>{});
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "forts", .component_kinds = kKinds, .register_systems = register_systems, .set_up_world = set_up_forts};
}

}  // namespace velmoran::modules::forts
