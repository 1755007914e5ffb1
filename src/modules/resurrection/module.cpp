#include "modules/resurrection/module.h"

#include "modules/resurrection/components.h"

namespace velmoran::modules::resurrection {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ResurrectionComponent", &core::gameworld::register_kind<ResurrectionComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "resurrection", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::resurrection
