#include "modules/minimap/module.h"

#include "modules/minimap/components.h"

namespace velmoran::modules::minimap {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"MinimapComponent", &core::gameworld::register_kind<MinimapComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "minimap", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::minimap
