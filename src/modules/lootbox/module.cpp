#include "modules/lootbox/module.h"

#include "modules/lootbox/components.h"

namespace velmoran::modules::lootbox {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"CrateComponent", &core::gameworld::register_kind<CrateComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "lootbox", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::lootbox
