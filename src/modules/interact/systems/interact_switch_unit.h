#pragma once
// `interact_switch_unit`: each unit-state request (kind 1) whose target is
// alive switches the unit between following its parent and holding a post:
// a target with UnitBehaviorComponent has its `hold_position` flipped, and a
// target with InitialPositionComponent gets the spot it stands on now (its
// TransformComponent position) as its new post. Either part is skipped when
// the target lacks its component; nobody is answered.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/ai_unit/components.h"
#include "modules/interaction/components.h"
#include "modules/interact/requests.h"
#include "modules/transform/components.h"

namespace velmoran::modules::interact {

class SwitchAIUnitStateSystem {
 public:
  static constexpr std::string_view name = "interact_switch_unit";
  static constexpr std::string_view timer_name = "SwitchAIUnitStateSystem";
  using Reads = ecs::Types<TransformComponent>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, ai_unit::UnitBehaviorComponent,
                            InitialPositionComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::UnitState> requests_;
};

}  // namespace velmoran::modules::interact
