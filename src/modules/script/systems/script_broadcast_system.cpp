#include "modules/script/systems/script_broadcast_system.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::script {

void ScriptBroadcastSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto* broadcasts = world.try_fetch_mut<ScriptBroadcasts>();
    if (broadcasts == nullptr || broadcasts->requests.empty()) return;
    auto& calls = world.fetch_mut<core::scripts::ImmediateScriptCalls>().messages;
    const auto& scripts = world.read<ScriptComponent>();
    const auto& transforms = world.read<TransformComponent>();
    while (!broadcasts->requests.empty()) {
      ScriptBroadcastMessageType request = std::move(broadcasts->requests.back());
      broadcasts->requests.pop_back();
      if (const auto* all = std::get_if<ScriptBroadcastAll>(&request)) {
        ecs::join(world.entities(), scripts).each([&](ecs::Entity, const ScriptComponent& script) {
          if (script.script_id) calls.push_back({core::scripts::script_function_name(all->function), all->args, *script.script_id, true});
        });
        continue;
      }
      const auto& near = std::get<ScriptBroadcastInRadius>(request);
      const auto* hash = world.try_fetch<spatial::SpatialHash>();
      if (hash == nullptr) continue;
      found_.clear();
      hash->query_into(near.position, near.radius, found_);
      for (const ecs::Entity entity : found_) {
        const ScriptComponent* script = scripts.get(entity);
        const TransformComponent* at = transforms.get(entity);
        if (script == nullptr || !script->script_id || at == nullptr) continue;
        if (!(distance(at->position.value, near.position) < near.radius)) continue;
        calls.push_back({core::scripts::script_function_name(near.function), near.args, *script->script_id, true});
      }
    }
  });
}

}  // namespace velmoran::modules::script
