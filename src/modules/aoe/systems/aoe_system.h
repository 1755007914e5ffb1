#pragma once
// Area emitters (the geist, the slime): every `period` seconds an emitter
// queues one call of its native action with every other entity strictly
// within its radius as the targets, unless a call of that action is still
// pending for it. An emitter that finds nobody queues nothing but still
// starts its next period.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/actions/components.h"
#include "modules/actions/invocations.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::aoe {

class AOESystem {
 public:
  static constexpr std::string_view name = "aoe_system";
  static constexpr std::string_view timer_name = "AOESystem";
  using Reads = ecs::Types<TransformComponent, spatial::SpatialHash, core::gameworld::Time>;
  using Writes = ecs::Types<actions::AOEEmitter, actions::ActionInvocations, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<actions::AOEEmitter>;

  void run(ecs::World& world);

 private:
  std::vector<ecs::Entity> nearby_;
};

}  // namespace velmoran::modules::aoe
