#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::inventory {
// The inventory systems, apart from the inventory module's records: they
// read the records of the network, account and drop modules, which link the
// inventory module themselves. Registers `break_handler`,
// `chest_maintenance_system`, `inventoryadd`, `inventory_input` and
// `inventory_replication`.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::inventory
