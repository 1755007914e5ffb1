#include "modules/dropset/module.h"

#include "modules/dropset/components.h"

namespace velmoran::modules::dropset {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"DropSetComponent", &core::gameworld::register_kind<DropSetComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "dropset", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::dropset
