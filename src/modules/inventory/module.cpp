#include "modules/inventory/module.h"

#include <utility>

#include "core/ecs/event_channel.h"
#include "modules/inventory/bundle.h"
#include "modules/inventory/components.h"
#include "utils/log.h"

namespace velmoran::modules::inventory {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InventoryComponent", &core::gameworld::register_kind<InventoryComponent>},
    {"ItemPlatformComponent", &core::gameworld::register_kind<ItemPlatformComponent>},
};

Expected<bool> set_up_inventory(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  auto bundles = read_bundles_config(context.config);
  if (!bundles) return fail("Can't read bundles: " + bundles.error());
  world.insert_resource(std::move(*bundles));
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
