#pragma once
// `interact_script`: each interaction with a scripted entity (kind 9) whose
// script is registered calls that script's "on_interact_event" with the
// interacting player, after the dispatch (a hook request).
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "modules/interaction/components.h"
#include "modules/interact/requests.h"
#include "modules/script/components.h"

namespace velmoran::modules::interact {

class InteractScriptSystem {
 public:
  static constexpr std::string_view name = "interact_script";
  static constexpr std::string_view timer_name = "InteractScriptSystem";
  using Reads = ecs::Types<script::ScriptComponent, core::gameworld::ScriptExecutionQueue>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::Script> requests_;
};

}  // namespace velmoran::modules::interact
