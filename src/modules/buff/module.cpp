#include "modules/buff/module.h"

#include "modules/buff/components.h"

namespace velmoran::modules::buff {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BuffComponent", &core::gameworld::register_kind<BuffComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "buff", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::buff
