#include "modules/inventory/module.h"

#include "core/ecs/event_channel.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "utils/log.h"

namespace velmoran::modules::inventory {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InventoryComponent", &core::gameworld::register_kind<InventoryComponent>},
    {"ItemPlatformComponent", &core::gameworld::register_kind<ItemPlatformComponent>},
};

Expected<bool> set_up_inventory(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  // Built here rather than at its first lookup, so that a broken items table
  // stops start-up (naming the section and key) instead of a running game.
  (void)items_database();
  world.insert_resource(ecs::EventChannel<InventoryAddEvent>{});
  VLOG_INFO("velmoran::modules::inventory",
            "[STARTUP] Adding items to inventories is not built yet: items given to a player (a restored "
            "player's earlier grid included) are not placed");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "inventory", .component_kinds = kKinds, .set_up_world = set_up_inventory};
}

}  // namespace velmoran::modules::inventory
