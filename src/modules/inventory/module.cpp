#include "modules/inventory/module.h"

#include "core/ecs/event_channel.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/inventory/systems/inventory_input.h"
#include "modules/inventory/systems/inventory_replication.h"
#include "utils/log.h"

namespace velmoran::modules::inventory {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InventoryComponent", &core::gameworld::register_kind<InventoryComponent>},
    {"ItemPlatformComponent", &core::gameworld::register_kind<ItemPlatformComponent>},
    {"ChestComponent", &core::gameworld::register_kind<ChestComponent>},
    {"BagComponent", &core::gameworld::register_kind<BagComponent>},
    {"ChestTemplate", &core::gameworld::register_kind<ChestTemplate>},
};

// The break handler and the chest maintenance are built but wait for their
// inputs: nothing writes BreakItemEvent or builds containers with a
// ChestTemplate yet. They join the schedule when their writers land.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<InventoryInputSystem>(registry);
  core::gameworld::register_system<InventoryReplicationSystem>(registry);
}

Expected<bool> set_up_inventory(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ecs::EventChannel<InventoryAddEvent>{});
  VLOG_INFO("velmoran::modules::inventory",
            "[STARTUP] Adding items to inventories is not built yet: items given to a player (a restored "
            "player's earlier grid included) are not placed");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "inventory",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = set_up_inventory};
}

}  // namespace velmoran::modules::inventory
