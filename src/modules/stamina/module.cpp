#include "modules/stamina/module.h"

#include "modules/stamina/components.h"

namespace velmoran::modules::stamina {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"StaminaComponent", &core::gameworld::register_kind<StaminaComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "stamina", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::stamina
