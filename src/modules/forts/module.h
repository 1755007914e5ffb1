/*
 * Declares the function that hands out the forts module's descriptor.
 */
#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::forts {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::forts
