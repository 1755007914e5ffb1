#include "modules/itemplatforms/module.h"

#include "core/ecs/event_channel.h"
#include "modules/gamemode/components.h"
#include "modules/itemplatforms/systems/item_platforms.h"

namespace velmoran::modules::itemplatforms {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ItemPlatformSystem>(registry);
}

Expected<bool> set_up_item_platforms(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  // The forts raise the event; the channel is made by whichever side starts first.
  if (!world.has_resource<ecs::EventChannel<gamemode::FortSpawnAllEvent>>()) {
    world.insert_resource(ecs::EventChannel<gamemode::FortSpawnAllEvent>{});
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "itemplatforms", .register_systems = register_systems, .set_up_world = set_up_item_platforms};
}

}  // namespace velmoran::modules::itemplatforms
