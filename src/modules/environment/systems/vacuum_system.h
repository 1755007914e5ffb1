#pragma once
// Vacuum chests (`vacuum_system`). Each tick, for every entity with a
// VacuumComponent, a position and a chest bag, while its electrical part (if
// it has one) is powered:
//  1. While the bag has room, the search countdown falls by the tick's
//     seconds; once below 0 it restarts from `search_timeout` and the pulled
//     list becomes the lying items within `radius` that the bag could take
//     (`vacuum_pairs_filter`: no coins).
//  2. A pulled item within 0.01 of the chest is left alone: neither taken
//     in nor pushed. One closer than `collect_radius` that is not yet taken
//     goes into the bag by the bag's add rule (stacks merge only with an
//     equal owner tag); the item is removed and a rest that does not fit
//     drops at the chest. With no room for it nothing happens. An item
//     farther away is pushed towards the chest at `start_speed` + `max_speed`
//     x (1 - d / `radius`), the share held to [0, 1].
// A radius at or below 0, or any non-finite setting, pulls nothing.
#include <string_view>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/items_database.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::environment {

// Whether the grid can take some of `stack`: an empty slot, or a stack of the
// same kind and owner tag below its limit.
bool grid_takes_some(const inventory::Grid& grid, const inventory::ItemStack& stack);

// Whether the grid has any room at all: an empty slot or a stack below its limit.
bool grid_has_room(const inventory::Grid& grid);

// Keeps, in order, the candidates a vacuum chest with `grid` pulls: alive
// lying items (entity kind Item) that are no coin and that the grid can take.
// Items are rebuilt on the records of `database`.
void vacuum_pairs_filter(const ecs::World& world, const inventory::ItemsDatabase& database,
                         const inventory::Grid& grid, std::vector<ecs::Entity>& candidates);

class VacuumSystem {
 public:
  static constexpr std::string_view name = "vacuum_system";
  static constexpr std::string_view timer_name = "VacuumSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, ElectricalComponent, inventory::ChestComponent,
                           entities::EntityTypeComponent, physics::PhysicsComponent, spatial::SpatialHash>;
  using Writes = ecs::Types<VacuumComponent, inventory::BagComponent, drop::DropComponent,
                            ecs::EventChannel<drop::DropEvent>, physics::PhysicsWorld,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<VacuumComponent>;

  // Rebuilds items on the process-wide items database, taken at the first run.
  VacuumSystem() = default;
  explicit VacuumSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;
  std::vector<ecs::Entity> candidates_;
};

}  // namespace velmoran::modules::environment
