#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::interaction {
// InteractComponent, InteractSearchComponent, ProgressBarComponent,
// CasinoComponent, PlaceComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::interaction
