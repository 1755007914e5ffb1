#pragma once
// `behavior`: advances every mob's behaviour tree once per tick with the
// tick's seconds, answering its leaves with the mob leaf actions. A mob needs
// all of BehaviorComponent, BehaviorDataComponent, InputComponent,
// TransformComponent, SpeedComponent, TargetSearchComponent, PhysicsComponent,
// IdComponent and DamageReceiverComponent; a mob without a tree never acts.
// A pass through the tree lasts until the root finishes; the next tick starts
// a fresh one. It runs before the target search, so the trees act on the
// targets found in the previous tick.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/ai/components.h"
#include "modules/ai/steps.h"
#include "modules/collisiondamage/components.h"
#include "modules/damage/components.h"
#include "modules/id/components.h"
#include "modules/spatial/resources.h"
#include "modules/tiled/world_borders.h"

namespace velmoran::modules::ai {

class BehaviorSystem {
 public:
  static constexpr std::string_view name = "behavior";
  static constexpr std::string_view timer_name = "BehaviorSystem";
  using Reads = ecs::Types<core::gameworld::Time, id::EntityTable, id::IdComponent, TransformComponent,
                           InitialPositionComponent, physics::PredictedTransformComponent, physics::PhysicsComponent,
                           damage::DamageReceiverComponent, tiled::WorldBorders, physics::PhysicsWorld,
                           physics::BodyOwnerMap, spatial::SpatialHash>;
  using Writes = ecs::Types<BehaviorComponent, BehaviorDataComponent, character::InputComponent,
                            character::SpeedComponent, TargetSearchComponent, pathfinding::PathAgent,
                            collisiondamage::CollisionDamageComponent, damage::DamageEvents,
                            network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<BehaviorComponent>;

  // The process-wide items database (looked up at the first run), bullets
  // made by the entity factory.
  BehaviorSystem();
  explicit BehaviorSystem(const Config&) : BehaviorSystem() {}
  BehaviorSystem(const inventory::ItemsDatabase& items, EntityMaker make) : items_(&items), make_(make) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* items_ = nullptr;
  EntityMaker make_;
  // The area blow's query list.
  std::vector<ecs::Entity> scratch_;
};

}  // namespace velmoran::modules::ai
