#pragma once
// `script_proximity_event_system`: the last physics step's sensor overlaps
// and contacts become script hooks of both entities, first collider first:
// "on_trigger_enter" / "on_trigger_exit" when an overlap begins / ends,
// "on_collision_enter" / "on_collision_exit" when a contact begins / ends,
// each called with the other entity. Only living entities with a registered
// script are called; whether the other one has a script does not matter.
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/scripts/messages.h"
#include "modules/physics/components.h"
#include "modules/physics/contacts.h"
#include "modules/physics/world.h"
#include "modules/script/components.h"

namespace velmoran::modules::script {

class ScriptProximityEventSystem {
 public:
  static constexpr std::string_view name = "script_proximity_event_system";
  static constexpr std::string_view timer_name = "ScriptProximityEventSystem";
  using Reads = ecs::Types<physics::PhysicsWorld, physics::BodyOwnerMap, ScriptComponent>;
  using Writes = ecs::Types<physics::ProximityPairs, core::scripts::ImmediateScriptCalls, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  std::vector<physics::EntityContact> contacts_;
};

}  // namespace velmoran::modules::script
