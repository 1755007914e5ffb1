#pragma once
// `script_broadcast_system`: turns each waiting broadcast request, newest
// first, into one queued call per receiving script: every registered script
// (by entity index) for ScriptBroadcastAll; for ScriptBroadcastInRadius the
// registered scripts of living entities with a position strictly closer than
// the radius, found through the spatial hash. Every request is used up.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/scripts/messages.h"
#include "modules/script/components.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::script {

class ScriptBroadcastSystem {
 public:
  static constexpr std::string_view name = "script_broadcast_system";
  static constexpr std::string_view timer_name = "ScriptBroadcastSystem";
  using Reads = ecs::Types<TransformComponent, ScriptComponent, spatial::SpatialHash>;
  using Writes = ecs::Types<ScriptBroadcasts, core::scripts::ImmediateScriptCalls, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  std::vector<ecs::Entity> found_;
};

}  // namespace velmoran::modules::script
