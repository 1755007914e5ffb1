#pragma once
// Scripts for the tests of the systems that raise script hooks: a context of
// their own (no server functions), what the scripts print, and attaching a
// script to an entity as its registration would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "core/gameworld/shared_world.h"
#include "core/scripts/calls.h"
#include "core/scripts/context.h"
#include "core/scripts/store.h"
#include "modules/script/components.h"

namespace velmoran::modules::script::hook_scripts {

struct HookScripts {
  core::scripts::ScriptContextCell cell{core::scripts::build_game_engine()};
  std::vector<std::string> printed;

  HookScripts() {
    cell.context.engine->on_print([this](std::string_view text) { printed.emplace_back(text); });
  }

  // The world learns of the context; ENTITY gets a ScriptComponent holding
  // the id of SOURCE, compiled.
  void attach(ecs::World& world, ecs::Entity entity, std::string_view source) {
    if (!world.has_storage<ScriptComponent>()) world.register_component<ScriptComponent>();
    if (!world.has_resource<core::gameworld::ScriptExecutionQueue>()) {
      world.insert_resource(core::gameworld::ScriptExecutionQueue{});
    }
    world.insert_resource(core::scripts::ScriptContextRef{&cell});
    auto id = core::scripts::compile_script(cell.context, source);
    ASSERT_TRUE(id.has_value()) << id.error();
    world.insert(entity, ScriptComponent{*id, std::string(source)});
  }

  // Runs the hook requests queued so far, newest first, as the game loop does.
  void run_requests(ecs::World& world) {
    auto requests = world.fetch<core::gameworld::ScriptExecutionQueue>().take_all();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) (*it)(nullptr);
  }
};

}  // namespace velmoran::modules::script::hook_scripts
