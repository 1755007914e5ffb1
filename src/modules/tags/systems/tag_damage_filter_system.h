#pragma once
// A weapon's factors by the target's tags: each factor whose tag the target
// carries multiplies the hit's damage (its power amount is left alone).
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/tags/tags.h"

namespace velmoran::modules::tags {

class TagDamageFilterSystem {
 public:
  static constexpr std::string_view name = "tag_damage_filter_system";
  static constexpr std::string_view timer_name = "TagDamageFilterSystem";
  using Reads = ecs::Types<Tags>;
  using Writes = ecs::Types<damage::DamageEvents, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  std::vector<damage::DamageEvent> pending_;  // never filled
};

}  // namespace velmoran::modules::tags
