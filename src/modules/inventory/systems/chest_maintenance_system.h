#pragma once
// Gives every new container its bag: in the first tick after a container
// with a ChestTemplate appears, the template is taken off, a bag entity is
// made and filled with the template's items, and the container gets the
// ChestComponent pointing to it. A private chest gets its owner's storage
// bag instead.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/storage_bags.h"
#include "modules/authentication/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::inventory {

class ChestMaintenanceSystem {
 public:
  static constexpr std::string_view name = "chest_maintenance_system";
  static constexpr std::string_view timer_name = "ChestMaintenanceSystem";
  using Reads = ecs::Types<hierarchy::ChildComponent, authentication::AuthenticationComponent>;
  using Writes = ecs::Types<ChestTemplate, ChestComponent, accounts::StorageBags, accounts::StorageChestComponent,
                            environment::Anchor, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ChestTemplate>;

  ChestMaintenanceSystem() = default;
  // Builds the stacks from `database` instead of the process-wide one.
  explicit ChestMaintenanceSystem(const ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

// A new container's bag from its template's grid and items: the items are
// added in order as add_stack_to_grid places them; what does not fit is lost.
BagComponent fill_chest_bag(Grid grid, const std::vector<ChestItem>& items, const ItemsDatabase& database);

}  // namespace velmoran::modules::inventory
