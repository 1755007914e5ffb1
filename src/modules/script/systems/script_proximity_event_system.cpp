#include "modules/script/systems/script_proximity_event_system.h"

#include <string_view>

#include "core/gameworld/system_registry.h"
#include "core/scripts/context.h"

namespace velmoran::modules::script {
namespace {

constexpr std::string_view kTriggerEnter = "on_trigger_enter";
constexpr std::string_view kTriggerExit = "on_trigger_exit";
constexpr std::string_view kCollisionEnter = "on_collision_enter";
constexpr std::string_view kCollisionExit = "on_collision_exit";

}  // namespace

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
    // Each call is made in its place in the list: no message is built aside
    // and moved in.
    const auto hook = [&](std::string_view function, ecs::Entity to, ecs::Entity other) {
      const ScriptComponent* script = scripts.get(to);
      if (script == nullptr || !script->script_id) return;
      core::scripts::ScriptMessage& call = calls.emplace_back();
      call.function.assign(function);
      call.args.emplace_back(core::scripts::entity_value(types, other));
      call.script_id = *script->script_id;
      call.hook = true;
    };
    for (const physics::EntityContact& pair : overlaps) {
      const std::string_view function = pair.started ? kTriggerEnter : kTriggerExit;
      hook(function, pair.first, pair.second);
      hook(function, pair.second, pair.first);
    }
    for (const physics::EntityContact& pair : contacts_) {
      const std::string_view function = pair.started ? kCollisionEnter : kCollisionExit;
      hook(function, pair.first, pair.second);
      hook(function, pair.second, pair.first);
    }
  });
}

}  // namespace velmoran::modules::script
