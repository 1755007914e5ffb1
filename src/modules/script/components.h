#pragma once
// The records of scripted entities: the script an entity runs, the image a
// script gives it, the broadcast requests to many scripts, and the helper
// with which systems raise an entity's script hooks.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "core/gameworld/shared_world.h"
#include "core/rhai/value.h"
#include "core/scripts/calls.h"
#include "core/scripts/messages.h"
#include "modules/transform/replicated_field.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::script {

// The script an entity runs: a text that begins with "@" names a script file
// (the rest of the text), any other text is the script's source.
struct ScriptComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  // Registration follows insertions and removals.
  static constexpr bool ecs_tracked = true;

  // The id of the entity's registered script in the script engine; absent
  // until its registration succeeds.
  std::optional<std::uint64_t> script_id;
  std::string script;
};

// World resource: the script id registered for each entity index, kept by
// `script_register` and by the administrator's script reload, so that a
// removed entity's current script is the one unregistered.
struct ScriptRegistrations {
  std::unordered_map<std::uint32_t, core::scripts::ScriptId> by_index;
};

// A request to call FUNCTION with ARGS in many scripts at once, turned into
// one queued call per receiving script by `script_broadcast_system`.
struct ScriptBroadcastAll {
  std::string function;
  core::scripts::ScriptArgs args;
};
// Only the scripts of living entities strictly closer than RADIUS to POSITION.
struct ScriptBroadcastInRadius {
  Vec2 position;
  float radius = 0.0f;
  std::string function;
  core::scripts::ScriptArgs args;
};
using ScriptBroadcastMessageType = std::variant<ScriptBroadcastAll, ScriptBroadcastInRadius>;

// World resource: the broadcast requests waiting for `script_broadcast_system`.
struct ScriptBroadcasts {
  std::vector<ScriptBroadcastMessageType> requests;
};

// Queues for ENTITY's registered script the hook request that
// MAKE(context cell, script id) builds, to run after the dispatch. Nothing
// happens (false) in a world that runs no scripts (no script context, queue
// or script storage) or when the entity has no registered script.
template <class Make>
bool queue_script_hook(const ecs::World& world, ecs::Entity entity, Make&& make) {
  const auto* context = world.try_fetch<core::scripts::ScriptContextRef>();
  const auto* requests = world.try_fetch<core::gameworld::ScriptExecutionQueue>();
  if (context == nullptr || context->cell == nullptr || requests == nullptr) return false;
  if (!world.has_storage<ScriptComponent>()) return false;
  const ScriptComponent* script = world.get<ScriptComponent>(entity);
  if (script == nullptr || !script->script_id) return false;
  requests->push(make(*context->cell, *script->script_id));
  return true;
}

// The picture a script shows on its entity (`set_entity_image`): an image
// name drawn on a layer at a scale; replicated to the entity's viewers.
struct ImageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::string> image;
  ReplicatedField<std::string> layer;
  ReplicatedField<float> scale_x;
  ReplicatedField<float> scale_y;
};

}  // namespace velmoran::modules::script
