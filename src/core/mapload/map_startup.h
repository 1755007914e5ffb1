#pragma once
// The map archive step of the start-up on the game world. (Loading the map
// into the world is the server's step: server/map_load.h.)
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
// As above; a failure stops the process with its message.
void publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir, const std::string& hash);

}  // namespace velmoran::mapload
