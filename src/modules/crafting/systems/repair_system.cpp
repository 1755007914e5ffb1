/*
 * Gathers what one tick of box repair needs and hands it to step_station_bags, which walks the
 * boxes and writes a bag back when repair_box_step reports a change.
 */
#include "modules/crafting/systems/repair_system.h"

#include <chrono>

#include "core/gameworld/system_registry.h"
#include "modules/crafting/stations.h"
#include "modules/crafting/systems/station_bags.h"

namespace velmoran::modules::crafting {

void RepairSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    // Read once before the walk, so all boxes of a run work from the same instant.
    const auto now = std::chrono::steady_clock::now();
    step_station_bags<RepairComponent>(world, [&](RepairComponent& box, inventory::Grid& items, interaction::ProgressBarComponent& bar) {
      return repair_box_step(box, items, bar, delta, database, now);
    });
  });
}

}  // namespace velmoran::modules::crafting
