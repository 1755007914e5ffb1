#pragma once
// The steps of the components containers carry: the template of a chest's
// inventory, the vacuum chest's pull and power, the repair box's and the
// smelter's station records and their progress bar.
#include "entities/prefab/electric_steps.h"
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/crafting/components.h"
#include "modules/crafting/settings.h"
#include "modules/electricity/components.h"
#include "modules/environment/components.h"
#include "modules/environment/settings.h"
#include "modules/interaction/components.h"
#include "modules/inventory/chest.h"

namespace velmoran::entities::prefab {

// No items and a new grid of no slots: the kind's row gives the storage form
// (a grid of its size or its owner's storage); then ".chest.items".
template <>
struct Step<modules::inventory::ChestTemplate> {
  static void preset(modules::inventory::ChestTemplate& chest, const BuildContext&) {
    chest = modules::inventory::ChestTemplate{};
  }
  static void read(modules::inventory::ChestTemplate& chest, const BuildContext& context) {
    modules::inventory::read_chest_config(chest, context.prefix, context.config);
  }
};

// Pulls nothing (every radius, speed and period 0) until the ".vacuum" keys say so.
template <>
struct Step<modules::environment::VacuumComponent> {
  static void preset(modules::environment::VacuumComponent& vacuum, const BuildContext&) {
    vacuum = modules::environment::VacuumComponent{};
  }
  static void read(modules::environment::VacuumComponent& vacuum, const BuildContext& context) {
    modules::environment::read_vacuum_component(vacuum, context.prefix, context.config);
  }
};

// Never repairs (every clock and the speed 0) until the ".repair" keys say so.
template <>
struct Step<modules::crafting::RepairComponent> {
  static void preset(modules::crafting::RepairComponent& repair, const BuildContext&) {
    repair = modules::crafting::RepairComponent{};
  }
  static void read(modules::crafting::RepairComponent& repair, const BuildContext& context) {
    modules::crafting::read_repair_component(repair, context.prefix, context.config);
  }
};

// No recipe, no run, not empty; the run's replicated values go out with the
// first replication. Then ".smelter.map".
template <>
struct Step<modules::crafting::SmelterComponent> {
  static void preset(modules::crafting::SmelterComponent& smelter, const BuildContext&) {
    smelter = modules::crafting::SmelterComponent{};
    fresh(smelter.timeout);
    fresh(smelter.current_max_timeout);
    fresh(smelter.is_processing);
    fresh(smelter.is_empty);
  }
  static void read(modules::crafting::SmelterComponent& smelter, const BuildContext& context) {
    modules::crafting::read_smelter_component(smelter, context.prefix, context.config);
  }
};

// An empty bar (no image, not started, progress and rate 0), sent whole with
// the first replication; no reader.
template <>
struct Step<modules::interaction::ProgressBarComponent> {
  static void preset(modules::interaction::ProgressBarComponent& bar, const BuildContext&) {
    bar = modules::interaction::ProgressBarComponent{};
    fresh(bar.image);
    fresh(bar.started);
    fresh(bar.progress);
    fresh(bar.speed);
  }
  static void read(modules::interaction::ProgressBarComponent&, const BuildContext&) {}
};

}  // namespace velmoran::entities::prefab
