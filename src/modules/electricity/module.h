#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::electricity {
// ElectricalComponent, HideWhenPowerOffComponent; the systems `electric_doors`,
// `electricity` and `hide_when_power_off`.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::electricity
