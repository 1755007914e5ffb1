#include "modules/script/module.h"

#include "core/scripts/messages.h"
#include "modules/script/components.h"
#include "modules/script/systems/script_broadcast_system.h"
#include "modules/script/systems/script_proximity_event_system.h"
#include "modules/script/systems/script_register.h"

namespace velmoran::modules::script {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ScriptComponent", &core::gameworld::register_kind<ScriptComponent>},
    {"ImageComponent", &core::gameworld::register_kind<ImageComponent>},
};

Expected<bool> set_up_world(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(core::scripts::ImmediateScriptCalls{});
  world.insert_resource(core::scripts::TimedScriptCalls{});
  world.insert_resource(ScriptBroadcasts{});
  world.insert_resource(ScriptRegistrations{});
  return true;
}

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ScriptRegisterSystem>(registry);
  core::gameworld::register_system<ScriptBroadcastSystem>(registry);
  core::gameworld::register_system<ScriptProximityEventSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "script", .component_kinds = kKinds, .register_systems = register_systems, .set_up_world = set_up_world};
}

}  // namespace velmoran::modules::script
