#pragma once
// `sacrifices_filter`: while a circle of sacrifices holds a target, no hit
// the target deals reaches anyone. Every hit whose source is a held target
// (same index and generation) leaves the damage list, self-inflicted ones
// too; the others keep their order. Hits on a held target stay.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/sacrifices/components.h"

namespace velmoran::modules::sacrifices {

class SacrificesDamageFilterSystem {
 public:
  static constexpr std::string_view name = "sacrifices_filter";
  static constexpr std::string_view timer_name = "SacrificesDamageFilterSystem";
  using Reads = ecs::Types<SacrificesComponent>;
  using Writes = ecs::Types<damage::DamageEvents, core::gameworld::PerfStatistics>;
  // Only a circle holding a target takes hits out of the list.
  using RunsIfAny = ecs::Types<SacrificesComponent>;

  void run(ecs::World& world);

 private:
  std::vector<ecs::Entity> held_;
};

}  // namespace velmoran::modules::sacrifices
