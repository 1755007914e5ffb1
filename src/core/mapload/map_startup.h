#pragma once
// The two map steps of the start-up on the game world: publishing the map
// archive and loading the map. Both stop the process on failure.
#include <string>

#include "utils/expected.h"

namespace velmoran::core::gameworld {
struct GameWorld;
}

namespace velmoran::mapload {

// Packs "archives/<hash>.zip" from the map folder; in relay mode also prints
// the relay link and uploads the archive. The world lock is held for the
// relay step.
Expected<bool> try_publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir,
                                       const std::string& hash);
void publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir, const std::string& hash);

// Loads the map file into the game world (see map_load.h); `spawn` is false
// with --nospawn.
void load_map(core::gameworld::GameWorld& game_world, const std::string& path, bool spawn);

}  // namespace velmoran::mapload
