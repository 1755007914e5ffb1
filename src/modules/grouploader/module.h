#pragma once
#include <string>

#include "core/gameworld/world_module.h"

namespace velmoran::modules::grouploader {

// Loads the map groups of `directory` into the world's GroupLoader at start-up.
// A missing folder logs an error line naming it and the working folder, then
// stops the start-up with "assertion failed: directory.is_dir()".
core::gameworld::WorldModule world_module(std::string directory);

}  // namespace velmoran::modules::grouploader
