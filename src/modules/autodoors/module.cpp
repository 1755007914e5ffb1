#include "modules/autodoors/module.h"

#include "modules/autodoors/components.h"

namespace velmoran::modules::autodoors {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"AutomaticDoorComponent", &core::gameworld::register_kind<AutomaticDoorComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "autodoors", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::autodoors
