#pragma once
// The work of the repair box and the smelter on the items of their one bag
// grid, with the progress bar that shows it.
//
// The systems that run these steps every tick (`repair_system`,
// `smelter_system`) reach a station's items through its chest's bag, which
// the chest maintenance builds from the station's template.
#include <chrono>
#include <cstdint>

#include "modules/crafting/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::crafting {

using SteadyTime = std::chrono::steady_clock::time_point;

// The bar's image: the kind's settings name, empty for no item; written only
// when it changes.
void show_progress_image(interaction::ProgressBarComponent& bar, inventory::ItemType kind);

// The bar's progress and rate per second, written (with `started` = now) only
// when the clients' extrapolation of the current values would be off: by more
// than 0.001 in rate or 0.01 in progress.
void show_progress(interaction::ProgressBarComponent& bar, float progress, float rate, SteadyTime now);

// Empties the bar (no start, progress and rate 0) unless it is empty already.
void stop_progress(interaction::ProgressBarComponent& bar);

// One tick of a repair box: counts `timer` down by `delta`; below 0 it starts
// again from `timeout` and every item below its full durability gains `speed`
// percent of it (rounded up, never past full). The bar runs at `speed` / 100 /
// `timeout` per second, 0 for a box without a period. True when an item changed.
bool repair_box_step(RepairComponent& box, inventory::Grid& items, interaction::ProgressBarComponent& bar, double delta,
                     const inventory::ItemsDatabase& database, SteadyTime now);

// The fingerprint of a grid's contents: each slot's kind and count weighted by
// its position.
std::uint32_t contents_fingerprint(const inventory::Grid& items);

// One tick of a smelter: a change of the contents restarts its work; a run
// counts down and then smelts every stack that matches a recipe. A run of no
// length shows a full bar at rate 0. True when the items changed.
bool smelter_step(SmelterComponent& smelter, inventory::Grid& items, interaction::ProgressBarComponent& bar,
                  double delta, const inventory::ItemsDatabase& database, SteadyTime now);

}  // namespace velmoran::modules::crafting
