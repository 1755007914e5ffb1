#include "modules/inventory/module.h"

#include "modules/inventory/components.h"

namespace velmoran::modules::inventory {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InventoryComponent", &core::gameworld::register_kind<InventoryComponent>},
    {"ItemPlatformComponent", &core::gameworld::register_kind<ItemPlatformComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "inventory", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::inventory
