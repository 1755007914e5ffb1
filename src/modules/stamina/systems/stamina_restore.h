#pragma once
// `stamina_restore`: refills stamina once its owner has rested longer than
// the restore timeout (the low-mode timeout while in low mode), at
// `restore_speed` times the maximum per second, and ends low mode once
// stamina is back above `low_threshold` times the maximum. All its values
// come from the component.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/stamina/components.h"

namespace velmoran::modules::stamina {

// One entity's restoring for a tick; false when nothing changed.
bool restore_stamina(StaminaComponent& stamina, double now, double delta);

class StaminaRestoreSystem {
 public:
  static constexpr std::string_view name = "stamina_restore";
  static constexpr std::string_view timer_name = "StaminaRestoreSystem";
  using Reads = ecs::Types<core::gameworld::Time>;
  using Writes = ecs::Types<StaminaComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<StaminaComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::stamina
