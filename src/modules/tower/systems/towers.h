#pragma once
// `towers`: the shooting towers. Each tick a tower's reload runs down by the
// tick's seconds; the tick it falls below 0 it restarts at the full reload
// (the overshoot is dropped, so the interval is the reload rounded up to
// whole ticks) and, when the tower's target is alive with a position and its
// weapon is a ranged weapon, the tower tells the clients that see it that it
// attacks and fires one bullet where the target will be when the bullet
// arrives (led by the target's recent movement; a target standing still is
// aimed at directly). Its bullets pass over what stands on platforms' level
// (the tag filter "ignorewhenshootfromplatform").
#include <string_view>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/ai/components.h"
#include "modules/ai/steps.h"
#include "modules/id/components.h"
#include "modules/tower/components.h"

namespace velmoran::modules::tower {

class TowerSystem {
 public:
  static constexpr std::string_view name = "towers";
  static constexpr std::string_view timer_name = "TowerSystem";
  using Reads = ecs::Types<core::gameworld::Time, id::EntityTable, id::IdComponent, ai::TargetSearchComponent,
                           TransformComponent, physics::PredictedTransformComponent>;
  using Writes = ecs::Types<TowerComponent, network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<TowerComponent>;

  // The process-wide items database (looked up at the first run), bullets
  // made by the entity factory.
  TowerSystem();
  explicit TowerSystem(const Config&) : TowerSystem() {}
  TowerSystem(const inventory::ItemsDatabase& items, ai::EntityMaker make) : items_(&items), make_(make) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* items_ = nullptr;
  ai::EntityMaker make_;
};

}  // namespace velmoran::modules::tower
