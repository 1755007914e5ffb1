#include "modules/crafting/module.h"

#include "modules/crafting/components.h"

namespace velmoran::modules::crafting {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"CraftComponent", &core::gameworld::register_kind<CraftComponent>},
    {"RepairItemsComponent", &core::gameworld::register_kind<RepairItemsComponent>},
    {"ShopComponent", &core::gameworld::register_kind<ShopComponent>},
    {"RepairComponent", &core::gameworld::register_kind<RepairComponent>},
    {"SmelterComponent", &core::gameworld::register_kind<SmelterComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "crafting", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::crafting
