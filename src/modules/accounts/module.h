#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::accounts {
// AutoSaveComponent, AppearanceComponent and AmplitudeComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::accounts
