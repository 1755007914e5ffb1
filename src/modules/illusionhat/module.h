#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::illusionhat {
// IllusionHatComponent and the illusion hat's step.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::illusionhat
