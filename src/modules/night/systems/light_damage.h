#pragma once
// `light_damage`: at night light hurts the creatures of darkness. By day
// their light countdowns rest.
//
// Each run, for every live entity E with a LightDamageComponent and a
// transform, at night only:
//   - while `timer` is 0 or more it counts down by the tick's seconds (so a
//     check comes on the tick after it fell below 0);
//   - otherwise a check is due: every live player wearing the lamp hat in the
//     spatial-hash cells within 7 of E, closer than 7 and facing E (the
//     cosine between its facing and the way to E above 0.9), hits E once;
//     `timer` is set back to `timeout`; and when a live lamp of the cells
//     within 10 of E holds E inside its light radius, the first such lamp
//     hits E once more, however many lamps reach it.
// Each hit deals the component's `damage` as light damage with push 1 and
// also applies between related entities.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/environment/components.h"
#include "modules/inventory/components.h"
#include "modules/night/components.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::night {

class LightDamageSystem {
 public:
  static constexpr std::string_view name = "light_damage";
  static constexpr std::string_view timer_name = "LightDamageSystem";
  using Reads = ecs::Types<core::gameworld::Time, environment::DayTime, spatial::SpatialHash, LightComponent,
                           TransformComponent, inventory::InventoryComponent>;
  using Writes = ecs::Types<environment::LightDamageComponent, damage::DamageEvents, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<environment::LightDamageComponent>;

  // A lamp hat hurts within this distance, facing the creature.
  static constexpr float kLampHatReach = 7.0f;
  // Cosine of the widest angle between a lamp hat's facing and the creature.
  static constexpr float kLampHatFacing = 0.9f;
  // Lamps are looked for in the cells within this distance.
  static constexpr float kLampSearch = 10.0f;

  void run(ecs::World& world);

 private:
  std::vector<ecs::Entity> found_;
};

}  // namespace velmoran::modules::night
