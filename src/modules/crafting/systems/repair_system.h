#pragma once
// Repair boxes at work (`repair_system`): every tick, each box with its bag
// (made by the chest maintenance) and a progress bar counts its clock down
// and, when it runs out, mends the items in its bag by its speed and shows
// their state on the bar (repair_box_step).
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/crafting/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::crafting {

class RepairSystem {
 public:
  static constexpr std::string_view name = "repair_system";
  static constexpr std::string_view timer_name = "RepairSystem";
  using Reads = ecs::Types<core::gameworld::Time, inventory::ChestComponent>;
  using Writes = ecs::Types<RepairComponent, inventory::BagComponent, interaction::ProgressBarComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<RepairComponent>;

  RepairSystem() = default;
  // Takes the full durabilities from `database` instead of the process-wide one.
  explicit RepairSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

}  // namespace velmoran::modules::crafting
