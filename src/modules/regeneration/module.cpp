#include "modules/regeneration/module.h"

#include "modules/regeneration/components.h"

namespace velmoran::modules::regeneration {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"RegenerationComponent", &core::gameworld::register_kind<RegenerationComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "regeneration", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::regeneration
