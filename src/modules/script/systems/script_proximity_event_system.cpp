#include "modules/script/systems/script_proximity_event_system.h"

#include "core/gameworld/system_registry.h"
#include "core/scripts/context.h"

namespace velmoran::modules::script {

void ScriptProximityEventSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (physics_world == nullptr || owners == nullptr) return;
    const auto& overlaps = world.fetch_mut<physics::ProximityPairs>().resolve(*physics_world, *owners);
    contacts_.clear();
    physics::resolve_contact_events(*physics_world, *owners, contacts_);
    if (overlaps.empty() && contacts_.empty()) return;
    const auto* context = world.try_fetch<core::scripts::ScriptContextRef>();
    if (context == nullptr || context->cell == nullptr) return;
    // Entity values are made with the host types of the engine the calls run in.
    const core::scripts::ScriptTypes& types = context->cell->context.types;
    const auto& scripts = world.read<ScriptComponent>();
    auto& calls = world.fetch_mut<core::scripts::ImmediateScriptCalls>().messages;
    calls.reserve(calls.size() + 2 * (overlaps.size() + contacts_.size()));
    const auto hook = [&](const char* function, ecs::Entity to, ecs::Entity other) {
      const ScriptComponent* script = scripts.get(to);
      if (script == nullptr || !script->script_id) return;
      calls.push_back({function, {core::scripts::entity_value(types, other)}, *script->script_id});
    };
    for (const physics::EntityContact& pair : overlaps) {
      const char* function = pair.started ? "on_trigger_enter" : "on_trigger_exit";
      hook(function, pair.first, pair.second);
      hook(function, pair.second, pair.first);
    }
    for (const physics::EntityContact& pair : contacts_) {
      const char* function = pair.started ? "on_collision_enter" : "on_collision_exit";
      hook(function, pair.first, pair.second);
      hook(function, pair.second, pair.first);
    }
  });
}

}  // namespace velmoran::modules::script
