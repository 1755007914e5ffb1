#include "modules/breakable/module.h"

#include "modules/breakable/components.h"

namespace velmoran::modules::breakable {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BreakComponent", &core::gameworld::register_kind<BreakComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "breakable", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::breakable
