#include "modules/inventory/systems/module.h"

#include "modules/inventory/systems/inventory_input.h"
#include "modules/inventory/systems/inventory_replication.h"
#include "modules/inventory/systems/inventoryadd.h"

namespace velmoran::modules::inventory {
namespace {

// The break handler and the chest maintenance are built but wait for their
// inputs: nothing writes BreakItemEvent or builds containers with a
// ChestTemplate yet. They join the schedule when their writers land.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<InventoryAddSystem>(registry);
  core::gameworld::register_system<InventoryInputSystem>(registry);
  core::gameworld::register_system<InventoryReplicationSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "inventory_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::inventory
