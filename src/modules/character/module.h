#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::character {
// CharacterComponent, SpeedComponent, GrapplingComponent. InputComponent gets
// its storage from the systems that declare it.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::character
