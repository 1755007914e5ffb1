#pragma once
// `death_on_collision`: a mine that an entity started intersecting in the last
// physics step goes off: its health is set to 0 and the death chain removes it
// and makes its death spawn. No hit is made, so no damage filter sees the
// trigger and nobody is credited. Entities carrying one of the mine's ignored
// tags, entities related to the mine (a vehicle by the occupant of its first
// occupied seat) and wearers of the magic hat do not set it off.
#include <string_view>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/deathoncollision/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/components.h"
#include "modules/collisiondamage/contacts.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::deathoncollision {

class MineDeathOnCollisionSystem {
 public:
  static constexpr std::string_view name = "death_on_collision";
  static constexpr std::string_view timer_name = "MineDeathOnCollisionSystem";
  using Reads = ecs::Types<physics::PhysicsWorld, physics::BodyOwnerMap, MineDeathOnCollisionComponent, tags::TagsComponent,
                           inventory::InventoryComponent, hierarchy::ChildComponent, transport::TransportComponent,
                           transport::TransportSeatComponent>;
  using Writes = ecs::Types<health::HealthComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<MineDeathOnCollisionComponent>;

  MineDeathOnCollisionSystem() = default;
  explicit MineDeathOnCollisionSystem(const Config&) {}

  void run(ecs::World& world);

 private:
  std::vector<collisiondamage::EntityContact> contacts_;  // reused between runs
  std::vector<std::pair<ecs::Entity, ecs::Entity>> pairs_;  // (mine, other)
};

}  // namespace velmoran::modules::deathoncollision
