#pragma once
// A small world with its own script context holding the server's script
// functions, for the tests of those functions. Each test adds the
// components and resources its functions read.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "core/rhai/engine.h"
#include "core/rhai/value.h"
#include "core/scripts/context.h"
#include "core/scripts/messages.h"
#include "core/scripts/store.h"
#include "modules/script/api/api.h"
#include "modules/script/components.h"

namespace velmoran::modules::script::api_test_world {

struct ApiWorld {
  core::gameworld::SharedWorld world = std::make_shared<core::gameworld::WorldCell>();
  core::scripts::ScriptContextCell cell{core::scripts::build_game_engine(api::script_api())};

  ApiWorld() {
    ecs::World& w = world->world;
    w.insert_resource(core::gameworld::Time{});
    w.insert_resource(core::gameworld::ScriptExecutionQueue{});
    w.insert_resource(core::scripts::ImmediateScriptCalls{});
    w.insert_resource(core::scripts::TimedScriptCalls{});
    core::scripts::install_world(cell.context, world);
  }

  core::scripts::ScriptContext& context() { return cell.context; }
  const core::scripts::ScriptTypes& types() { return cell.context.types; }
  ecs::World& ecs() { return world->world; }

  rhai::Value value_of(ecs::Entity entity) { return core::scripts::entity_value(types(), entity); }
  std::string debug(const rhai::Value& value) { return context().engine->to_debug(value); }

  // Compiles a script whose only function `f` has BODY, sets `this.entity`
  // to SELF when given, and calls `f`: the function's value or the engine's
  // error. `this.engine` is the script's GameEngine value.
  rhai::Outcome<rhai::Value> run(std::string_view body, std::optional<ecs::Entity> self = std::nullopt) {
    const std::string source = "fn f() {\n" + std::string(body) + "\n}";
    auto id = core::scripts::compile_script(context(), source);
    if (!id) {
      rhai::Outcome<rhai::Value> failed;
      failed.error.kind = rhai::ErrorKind::Parsing;
      failed.error.message = id.error();
      return failed;
    }
    last_script = *id;
    rhai::Value& state = context().states.at(*id);
    if (self) state.map_mut()["entity"] = value_of(*self);
    return context().engine->call(context().asts.at(*id), context().scopes[*id], state, "f", {});
  }
  // The same, expecting success: the value in debug form.
  std::string value(std::string_view body, std::optional<ecs::Entity> self = std::nullopt) {
    auto outcome = run(body, self);
    EXPECT_TRUE(outcome.ok()) << body << ": " << outcome.error.text();
    return outcome.ok() ? debug(*outcome.value) : "failed";
  }

  core::scripts::ScriptId last_script = 0;

  // A new entity running SOURCE: compiled, its ScriptComponent holding the
  // id, `this.entity` set (the script storage is registered on first use).
  std::pair<ecs::Entity, core::scripts::ScriptId> scripted(const std::string& source) {
    if (!ecs().has_storage<ScriptComponent>()) ecs().register_component<ScriptComponent>();
    auto id = core::scripts::compile_script(context(), source);
    EXPECT_TRUE(id) << id.error();
    const ecs::Entity entity = ecs().create_entity();
    ecs().insert(entity, ScriptComponent{*id, source});
    context().states.at(*id).map_mut()["entity"] = value_of(entity);
    return {entity, *id};
  }
};

}  // namespace velmoran::modules::script::api_test_world
