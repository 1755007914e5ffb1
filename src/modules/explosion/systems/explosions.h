#pragma once
// Explosives blow up when this tick's hits on them add up to their health (or
// their health is already below 0): every other entity within the blast
// radius gets a hit whose damage and push fall off as 1 - (d / radius)^6.
// Sits in the damage chain after the buff filter, so it sums the hits as the
// scaling filters left them. The blast hits are added by a deferred world
// change, so they are filtered and applied in the next tick; a blast that
// destroys a second explosive makes that one explode a tick later.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/health/components.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::explosion {

class ExplosionSystem {
 public:
  static constexpr std::string_view name = "explosions";
  static constexpr std::string_view timer_name = "ExplosionSystem";
  using Reads = ecs::Types<damage::ExplosionComponent, TransformComponent, spatial::SpatialHash>;
  using Writes = ecs::Types<damage::DamageEvents, health::HealthComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<damage::ExplosionComponent>;

  void run(ecs::World& world);

 private:
  // Damage aimed at each explosive this tick, by entity index; only the
  // indices in `aimed_at_` are non-zero, and they are reset every run.
  std::vector<float> aimed_;
  std::vector<std::uint32_t> aimed_at_;
  std::vector<ecs::Entity> nearby_;
};

}  // namespace velmoran::modules::explosion
