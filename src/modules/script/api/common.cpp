/*
 * Turns the raw arguments of a native call into the world, globals, entities and numbers that
 * script functions work with. The engine and entity helpers report a bad argument through
 * call.fail, while the number helpers return nullopt and leave the fallback to their caller.
 */
#include "modules/script/api/common.h"

#include <cmath>

namespace velmoran::modules::script::api {

LockedWorld::LockedWorld(rhai::NativeCall& call, const ScriptTypes& types) {
  const core::scripts::GameEngine* handle = core::scripts::game_engine_of(types, call.arg(0));
  if (handle == nullptr || !handle->world) call.fail("The script engine has no world");
  // The mutex lives beside the world in the same object, so the null check has to come first.
  lock_ = std::unique_lock<std::mutex>(handle->world->lock);
  world_ = &handle->world->world;
}

core::scripts::ScriptGlobals& globals_of(rhai::NativeCall& call, const ScriptTypes& types) {
  const core::scripts::GameEngine* handle = core::scripts::game_engine_of(types, call.arg(0));
  if (handle == nullptr || !handle->globals) call.fail("The script engine has no global values");
  return *handle->globals;
}

// Liveness is not tested here, as no world is consulted; callers find out through their component
// lookups.
ecs::Entity entity_arg(rhai::NativeCall& call, const ScriptTypes& types, std::size_t i) {
  const auto entity = core::scripts::entity_of(types, call.arg(i));
  if (!entity) call.fail("Not an entity");
  return *entity;
}

std::optional<double> number_of(const rhai::Value& value) {
  // Integers beyond 2^53 in magnitude may be rounded by this conversion.
  if (value.is_int()) return static_cast<double>(value.as_int());
  if (value.is_float() && std::isfinite(value.as_float())) return value.as_float();
  return std::nullopt;
}

std::optional<double> number_at(const rhai::Map& map, std::string_view key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return number_of(it->second);
}

std::optional<float> float_at(const rhai::Map& map, std::string_view key) {
  const auto number = number_at(map, key);
  if (!number) return std::nullopt;
  const auto narrowed = static_cast<float>(*number);
  // A finite double can still exceed the float range: 1e39 passes number_of but narrows to
  // infinity, hence this second check.
  if (!std::isfinite(narrowed)) return std::nullopt;
  return narrowed;
}

}  // namespace velmoran::modules::script::api
