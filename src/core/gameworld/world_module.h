#pragma once
// How a feature module takes part in the world. The world set-up receives the
// list of modules that make up the world (the server's composition root holds
// it) and knows none of them by name: each module hands over a `WorldModule`
// record from its module.cpp, and every member of the record is optional.
#include <functional>
#include <span>
#include <string_view>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/ecs/component.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/system_registry.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {

// A component kind by its name in the kind table (component_kinds.h) and the
// call that gives the world its storage.
struct ComponentKind {
  std::string_view name;
  void (*register_kind)(ecs::World&);
};

template <ecs::Component T>
void register_kind(ecs::World& world) {
  world.register_component<T>();
}

// Sets entries of MemoryStatistics from the world (under the world lock).
using MemoryRecorder = std::function<void(const ecs::World& world, MemoryStatistics& stats)>;

// Runs every tick right after the world's maintenance, under the world lock.
using WorldMaintainer = std::function<void(ecs::World& world)>;

// What a module's start-up step may read.
struct WorldSetupContext {
  const CommandLine& command_line;
  const Config& config;
};

// A start-up step: puts the module's first resources into the new world. An
// error stops the start-up with its message.
using WorldSetupStep = std::function<Expected<bool>(ecs::World& world, const WorldSetupContext& context)>;

struct WorldModule {
  std::string_view name = {};
  // Registered in the order of the kind table, whatever the module order.
  std::span<const ComponentKind> component_kinds = {};
  // Registers the module's systems; the schedule decides where they run.
  void (*register_systems)(SystemRegistry& registry) = nullptr;
  WorldSetupStep set_up_world = {};
  MemoryRecorder record_memory = {};
  WorldMaintainer after_maintain = {};
};

}  // namespace velmoran::core::gameworld
