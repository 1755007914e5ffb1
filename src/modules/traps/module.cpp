#include "modules/traps/module.h"

#include "modules/traps/components.h"

namespace velmoran::modules::traps {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TrapComponent", &core::gameworld::register_kind<TrapComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "traps", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::traps
