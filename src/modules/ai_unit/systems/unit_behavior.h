#pragma once
// `unit_behavior`: advances every AI unit's behaviour tree once per tick with
// the tick's seconds, answering its leaves with the unit actions. A unit needs
// UnitBehaviorComponent, UnitBehaviorDataComponent, InputComponent,
// TransformComponent, TargetSearchComponent, PhysicsComponent and IdComponent.
// It runs after the mobs and before the target search.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/ai/components.h"
#include "modules/ai/steps.h"
#include "modules/ai_unit/components.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"

namespace velmoran::modules::ai_unit {

class UnitBehaviorSystem {
 public:
  static constexpr std::string_view name = "unit_behavior";
  static constexpr std::string_view timer_name = "UnitBehaviorSystem";
  using Reads = ecs::Types<core::gameworld::Time, id::EntityTable, id::IdComponent, TransformComponent,
                           ai::TargetSearchComponent, physics::PhysicsComponent, InitialPositionComponent,
                           hierarchy::ChildComponent, physics::PredictedTransformComponent,
                           environment::PlatformInstigatorComponent, physics::PhysicsWorld, physics::BodyOwnerMap>;
  using Writes = ecs::Types<UnitBehaviorComponent, UnitBehaviorDataComponent, character::InputComponent,
                            pathfinding::PathAgent, damage::DamageEvents, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<UnitBehaviorComponent>;

  // The process-wide items database (looked up at the first run), bullets
  // made by the entity factory.
  UnitBehaviorSystem();
  explicit UnitBehaviorSystem(const Config&) : UnitBehaviorSystem() {}
  UnitBehaviorSystem(const inventory::ItemsDatabase& items, ai::EntityMaker make) : items_(&items), make_(make) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* items_ = nullptr;
  ai::EntityMaker make_;
  std::vector<ecs::Entity> scratch_;
};

}  // namespace velmoran::modules::ai_unit
