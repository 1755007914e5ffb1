#pragma once
// What every script function of the server shares: the locked world of the
// call's GameEngine, the entity arguments, the rule that reads a number from a
// script value, and the per-file lists the registry puts together.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "core/rhai/engine.h"
#include "core/rhai/value.h"
#include "core/scripts/context.h"

namespace velmoran::modules::script::api {

using core::scripts::ScriptFunction;
using core::scripts::ScriptTypes;
using FunctionList = std::vector<ScriptFunction>;

// The world of the call's GameEngine (argument 0), locked for as long as this
// lives. A script function holds one for its whole body and releases it
// before it returns; no script runs while the world lock is held, so taking
// it here never waits on the calling thread itself.
class LockedWorld {
 public:
  LockedWorld(rhai::NativeCall& call, const ScriptTypes& types);
  ecs::World& operator*() const { return *world_; }
  ecs::World* operator->() const { return world_; }

 private:
  std::unique_lock<std::mutex> lock_;
  ecs::World* world_ = nullptr;
};

// The global values of the call's GameEngine (argument 0).
core::scripts::ScriptGlobals& globals_of(rhai::NativeCall& call, const ScriptTypes& types);

// The entity held by argument I, which the engine matched as an entity parameter.
ecs::Entity entity_arg(rhai::NativeCall& call, const ScriptTypes& types, std::size_t i);

// The number rule of the script functions: a float as it is, an integer
// converted to a float; any other value, and a float that is NaN or infinite,
// gives no number.
std::optional<double> number_of(const rhai::Value& value);
// The same for the entry KEY of a map (exact text); a missing key gives no number.
std::optional<double> number_at(const rhai::Map& map, std::string_view key);

// The same as a 32-bit float: also no number when the value does not fit one
// (the world keeps positions and sizes in 32 bits and takes finite values only).
std::optional<float> float_at(const rhai::Map& map, std::string_view key);

inline rhai::Param entity_param(const ScriptTypes& types) { return rhai::Param::host(types.entity); }
inline rhai::Param kind_param(rhai::Kind kind) { return rhai::Param::of_kind(kind); }

// Each file of this folder adds its functions, overloads in registration
// order (the float form before the integer form).
void add_entity_functions(FunctionList& list, const ScriptTypes& types);     // entity.cpp
void add_geometry_functions(FunctionList& list, const ScriptTypes& types);   // geometry.cpp
void add_time_functions(FunctionList& list, const ScriptTypes& types);       // time.cpp
void add_message_functions(FunctionList& list, const ScriptTypes& types);    // messages.cpp
void add_inventory_functions(FunctionList& list, const ScriptTypes& types);  // inventory.cpp
void add_spawning_functions(FunctionList& list, const ScriptTypes& types);   // spawning.cpp

}  // namespace velmoran::modules::script::api
