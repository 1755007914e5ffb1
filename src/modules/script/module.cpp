#include "modules/script/module.h"

#include "modules/script/components.h"

namespace velmoran::modules::script {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ScriptComponent", &core::gameworld::register_kind<ScriptComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "script", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::script
