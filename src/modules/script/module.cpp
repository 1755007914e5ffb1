#include "modules/script/module.h"

#include "core/scripts/messages.h"
#include "modules/script/components.h"

namespace velmoran::modules::script {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ScriptComponent", &core::gameworld::register_kind<ScriptComponent>},
    {"ImageComponent", &core::gameworld::register_kind<ImageComponent>},
};

Expected<bool> set_up_world(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(core::scripts::ImmediateScriptCalls{});
  world.insert_resource(core::scripts::TimedScriptCalls{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "script", .component_kinds = kKinds, .set_up_world = set_up_world};
}

}  // namespace velmoran::modules::script
