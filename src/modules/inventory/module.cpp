#include "modules/inventory/module.h"

#include "core/ecs/event_channel.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"

namespace velmoran::modules::inventory {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InventoryComponent", &core::gameworld::register_kind<InventoryComponent>},
    {"ItemPlatformComponent", &core::gameworld::register_kind<ItemPlatformComponent>},
    {"ChestComponent", &core::gameworld::register_kind<ChestComponent>},
    {"BagComponent", &core::gameworld::register_kind<BagComponent>},
    {"ChestTemplate", &core::gameworld::register_kind<ChestTemplate>},
};

Expected<bool> set_up_inventory(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ecs::EventChannel<InventoryAddEvent>{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "inventory",
          .component_kinds = kKinds,
          .set_up_world = set_up_inventory};
}

}  // namespace velmoran::modules::inventory
