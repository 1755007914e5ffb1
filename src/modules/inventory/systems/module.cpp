#include "modules/inventory/systems/module.h"

#include "modules/inventory/systems/inventoryadd.h"

namespace velmoran::modules::inventory {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<InventoryAddSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "inventory_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::inventory
