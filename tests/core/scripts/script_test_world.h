#pragma once
// A tiny world with its own script context, for the tests of the script
// engine, store and calls. The server's script functions live elsewhere; a
// few stand-ins of the same shape (a GameEngine first, then typed
// parameters) let the test scripts reach the world:
//
//   note(engine, any)                        appends the value's text to Notes
//   queue_call(engine, i64 id, string name, f64 delay)   a timed call at Time total + delay
//   queue_now(engine, i64 id, string name)   an immediate call
//   register_timeout(engine, Entity, string, f64 | i64)  notes which form ran
//   get_entity_position(engine, Entity)      #{x: index}
//
// Each takes the world lock for its work, and fails the script when the lock
// is already held: no script may run under it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "core/scripts/calls.h"
#include "core/scripts/context.h"
#include "core/scripts/messages.h"
#include "core/scripts/store.h"

namespace velmoran::core::scripts::script_test_world {

struct Notes {
  std::vector<std::string> lines;
};

// The world of a GameEngine value, locked; fails the script when it is held already.
inline std::unique_lock<std::mutex> lock_world(rhai::NativeCall& c, const ScriptTypes& types) {
  const GameEngine* handle = game_engine_of(types, c.arg(0));
  if (!handle || !handle->world) c.fail("no world");
  std::unique_lock<std::mutex> lock(handle->world->lock, std::try_to_lock);
  if (!lock) c.fail("the world lock is held while a script runs");
  return lock;
}

inline ecs::World& world_of(rhai::NativeCall& c, const ScriptTypes& types) {
  return game_engine_of(types, c.arg(0))->world->world;
}

inline ScriptApiTable stand_in_api() {
  return [](const ScriptTypes& types) {
    using rhai::Kind;
    using rhai::NativeCall;
    using rhai::Param;
    using rhai::Value;
    std::vector<ScriptFunction> table;
    table.push_back({"note", {Param::any()}, [types](NativeCall& c) {
                       auto lock = lock_world(c, types);
                       world_of(c, types).fetch_mut<Notes>().lines.push_back(c.engine.to_display(c.arg(1)));
                       return Value();
                     }});
    table.push_back({"queue_call",
                     {Param::of_kind(Kind::Int), Param::of_kind(Kind::String), Param::of_kind(Kind::Float)},
                     [types](NativeCall& c) {
                       auto lock = lock_world(c, types);
                       ecs::World& world = world_of(c, types);
                       const double due = world.fetch<gameworld::Time>().total + c.arg(3).as_float();
                       ScriptMessage message{script_function_name(c.arg(2).as_string()), {}, ScriptId(c.arg(1).as_int())};
                       if (!world.fetch_mut<TimedScriptCalls>().push(due, std::move(message))) c.fail("timed calls full");
                       return Value();
                     }});
    table.push_back({"queue_now", {Param::of_kind(Kind::Int), Param::of_kind(Kind::String)}, [types](NativeCall& c) {
                       auto lock = lock_world(c, types);
                       world_of(c, types).fetch_mut<ImmediateScriptCalls>().messages.push_back(
                           {script_function_name(c.arg(2).as_string()), {}, ScriptId(c.arg(1).as_int())});
                       return Value();
                     }});
    table.push_back({"register_timeout",
                     {Param::host(types.entity), Param::of_kind(Kind::String), Param::of_kind(Kind::Float)},
                     [types](NativeCall& c) {
                       auto lock = lock_world(c, types);
                       world_of(c, types).fetch_mut<Notes>().lines.push_back("float form");
                       return Value();
                     }});
    table.push_back({"register_timeout",
                     {Param::host(types.entity), Param::of_kind(Kind::String), Param::of_kind(Kind::Int)},
                     [types](NativeCall& c) {
                       auto lock = lock_world(c, types);
                       world_of(c, types).fetch_mut<Notes>().lines.push_back("integer form");
                       return Value();
                     }});
    table.push_back({"get_entity_position", {Param::host(types.entity)}, [types](NativeCall& c) {
                       auto lock = lock_world(c, types);
                       rhai::Map position;
                       position["x"] = Value(std::int64_t(entity_of(types, c.arg(1))->index));
                       return Value(std::move(position));
                     }});
    return table;
  };
}

struct ScriptWorld {
  gameworld::SharedWorld world = std::make_shared<gameworld::WorldCell>();
  ScriptContextCell cell{build_game_engine(stand_in_api())};
  std::vector<std::string> printed;

  ScriptWorld() {
    ecs::World& w = world->world;
    w.insert_resource(Notes{});
    w.insert_resource(gameworld::Time{});
    w.insert_resource(gameworld::ScriptExecutionQueue{});
    w.insert_resource(ImmediateScriptCalls{});
    w.insert_resource(TimedScriptCalls{});
    install_world(cell.context, world);
    cell.context.engine->on_print([this](std::string_view text) { printed.emplace_back(text); });
  }

  ScriptContext& context() { return cell.context; }
  ecs::World& ecs() { return world->world; }
  std::vector<std::string>& notes() { return ecs().fetch_mut<Notes>().lines; }

  ScriptId compile(std::string_view source) {
    auto id = compile_script(context(), source);
    EXPECT_TRUE(id.has_value()) << id.error();
    return id ? *id : 0;
  }
  // The call's error text, or "ok".
  std::string call(ScriptId id, std::string_view name, std::vector<rhai::Value> args = {}) {
    auto error = call_script_function(context(), id, name, args);
    return error ? *error : "ok";
  }
  rhai::Value entity(std::uint32_t index, std::int32_t generation = 1) {
    return entity_value(context().types, ecs::Entity{index, generation});
  }
  // An entry of the script's state object, in debug form.
  std::string state_entry(ScriptId id, const std::string& key) {
    const rhai::Map& state = context().states.at(id).as_map();
    auto it = state.find(key);
    return it == state.end() ? "absent" : context().engine->to_debug(it->second);
  }
  // Runs the hook requests queued so far, newest first, as the game loop does.
  void run_requests() {
    auto requests = ecs().fetch<gameworld::ScriptExecutionQueue>().take_all();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) (*it)(world);
  }
};

}  // namespace velmoran::core::scripts::script_test_world
