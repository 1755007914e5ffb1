/*
 * Describes the electricity module to the game world as one value: its name, its table of
 * component kinds and the function that registers its systems.
 */
#include "modules/electricity/module.h"

#include "modules/electricity/components.h"
#include "modules/electricity/systems/electric_doors.h"
#include "modules/electricity/systems/electricity.h"
#include "modules/electricity/systems/hide_when_power_off.h"

namespace velmoran::modules::electricity {
namespace {

using core::gameworld::register_kind;

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ElectricalComponent", &register_kind<ElectricalComponent>},
    {"HideWhenPowerOffComponent", &register_kind<HideWhenPowerOffComponent>},
};

// The door system stands ahead of the electricity step, in line with its rule of answering the
// power changes of the previous tick.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ElectricDoorSystem>(registry);
  core::gameworld::register_system<ElectricitySystem>(registry);
  core::gameworld::register_system<HideWhenPowerOffSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "electricity", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::electricity
