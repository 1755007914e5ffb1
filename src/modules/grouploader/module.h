#pragma once
#include <string>

#include "core/gameworld/world_module.h"
#include "modules/grouploader/group_spawn.h"

namespace velmoran::modules::grouploader {

// Loads the map groups of `directory` into the world's GroupLoader at start-up.
// A missing folder logs an error line naming it and the working folder, then
// stops the start-up with "assertion failed: directory.is_dir()". `objects`
// becomes the world's GroupObjectLoader, through which placed groups create
// their objects.
core::gameworld::WorldModule world_module(std::string directory, GroupObjectLoader objects);

}  // namespace velmoran::modules::grouploader
