#pragma once
// Smelters at work (`smelter_system`): every tick, each smelter with its bag
// (made by the chest maintenance) and a progress bar follows the contents of
// its bag: a change starts a run when stacks match its recipes, a run counts
// down on the bar and then turns whole batches of each source into their
// target (smelter_step).
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/crafting/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::crafting {

class SmelterSystem {
 public:
  static constexpr std::string_view name = "smelter_system";
  static constexpr std::string_view timer_name = "SmelterSystem";
  using Reads = ecs::Types<core::gameworld::Time, inventory::ChestComponent>;
  using Writes = ecs::Types<SmelterComponent, inventory::BagComponent, interaction::ProgressBarComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<SmelterComponent>;

  SmelterSystem() = default;
  // Builds the products from `database` instead of the process-wide one.
  explicit SmelterSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

}  // namespace velmoran::modules::crafting
