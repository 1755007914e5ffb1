#include "modules/cheat/deferred.h"

#include <mutex>
#include <set>
#include <string>

#include "entities/factory.h"
#include "modules/cheat/executor.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::cheat {

void deferred_spawn(ecs::World& world, entities::EntityType kind, Vec2 point) {
  const std::string prefix = "entities." + std::string(entities::entity_type_name(kind));
  const ecs::Entity entity = entities::create_entity_of_type(kind, world, prefix);
  auto* transform = world.get_mut<TransformComponent>(entity);
  if (transform == nullptr) {
    static std::mutex lock;
    static std::set<entities::EntityType> logged;
    std::lock_guard guard(lock);
    if (logged.insert(kind).second) {
      VLOG_WARN(kCheatLogTarget, "Spawned {} entities have no position: they stay where they were made",
                entities::entity_type_name(kind));
    }
    return;
  }
  transform->position.set(point);
  transform->position_changed = true;
  if (auto* initial = world.get_mut<InitialPositionComponent>(entity)) initial->position = point;
}

}  // namespace velmoran::modules::cheat

#include "core/scripts/calls.h"

namespace velmoran::modules::cheat {

void script_init_job(core::scripts::ScriptContextCell& cell, ecs::Entity entity, core::scripts::ScriptId id) {
  std::lock_guard guard(cell.lock);
  core::scripts::ScriptContext& context = cell.context;
  const auto state = context.states.find(id);
  if (state == context.states.end()) {
    VLOG_WARN(kCheatLogTarget, "No script instance {} to initialize for {}", id, entity);
    return;
  }
  if (!state->second.is_map()) {
    VLOG_WARN(kCheatLogTarget, "The state of script {} is not an object map: it is not initialized", id);
    return;
  }
  const rhai::Value value = core::scripts::entity_value(context.types, entity);
  state->second.map_mut()["entity"] = value;
  if (auto scope = context.scopes.find(id); scope != context.scopes.end()) scope->second.set("entity", value);
  if (auto error = core::scripts::call_script_init(context, id)) {
    VLOG_ERROR(kCheatLogTarget, "Can't initialize script: {}", *error);
  }
}

}  // namespace velmoran::modules::cheat
