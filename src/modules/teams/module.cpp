#include "modules/teams/module.h"

#include "modules/teams/components.h"

namespace velmoran::modules::teams {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"NameComponent", &core::gameworld::register_kind<NameComponent>},
    {"TeamComponent", &core::gameworld::register_kind<TeamComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "teams", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::teams
