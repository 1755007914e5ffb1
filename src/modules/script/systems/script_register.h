#pragma once
// `script_register`, the first system of every tick: registers the script of
// each newly added ScriptComponent in the script engine (a file text is
// looked up for the loaded map), keeps the id in the component and queues its
// initialisation ("entity" set, "init" called) for after the dispatch; the
// script of a removed component is unregistered. Changing a live component's
// text does not recompile it. A world without a script context registers
// nothing.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "core/scripts/calls.h"
#include "modules/script/components.h"

namespace velmoran::modules::script {

class ScriptRegisterSystem {
 public:
  static constexpr std::string_view name = "script_register";
  static constexpr std::string_view timer_name = "ScriptRegisterSystem";
  using Reads = ecs::Types<core::gameworld::ScriptExecutionQueue, core::gameworld::Map, core::scripts::ScriptContextRef>;
  using Writes = ecs::Types<ScriptComponent, ScriptRegistrations, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ScriptComponent>;

  void setup(ecs::World& world);
  void dispose(ecs::World& world);
  void run(ecs::World& world);

 private:
  void register_new(ecs::World& world, core::scripts::ScriptContextCell& cell);

  ecs::ReaderId reader_;
  std::vector<std::uint32_t> inserted_;
  std::vector<std::uint32_t> removed_;
};

}  // namespace velmoran::modules::script
