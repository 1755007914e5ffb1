/*
 * Bundles the five inventory systems into one world module, so that a world set up with it gets
 * them through a single registration function.
 */
#include "modules/inventory/systems/module.h"

#include "modules/inventory/systems/break_handler.h"
#include "modules/inventory/systems/chest_maintenance_system.h"
#include "modules/inventory/systems/inventory_input.h"
#include "modules/inventory/systems/inventory_replication.h"
#include "modules/inventory/systems/inventoryadd.h"

namespace velmoran::modules::inventory {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BreakItemHandlerSystem>(registry);
  core::gameworld::register_system<ChestMaintenanceSystem>(registry);
  core::gameworld::register_system<InventoryAddSystem>(registry);
  core::gameworld::register_system<InventoryInputSystem>(registry);
  core::gameworld::register_system<InventoryReplicationSystem>(registry);
}

}  // namespace

// The record only carries a pointer to register_systems; no system is registered until that
// function is called with a registry.
core::gameworld::WorldModule systems_module() {
  return {.name = "inventory_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::inventory
