#pragma once
// The map archive step of the start-up on the game world. (Loading the map
// into the world is the server's step: server/map_load.h.)
#include <optional>
#include <string>

#include "core/mapload/map_archive.h"

#include "utils/expected.h"

namespace velmoran::core::gameworld {
struct GameWorld;
}

namespace velmoran::mapload {

// Packs "archives/<hash>.zip" from the map folder; in relay mode also prints
// the relay link and uploads the archive to `relay`, where the relay offers
// this server (its public host and port and the peer key); relay mode
// without it fails. The world lock is held for the relay step.
Expected<bool> try_publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir,
                                       const std::string& hash,
                                       const std::optional<RelayAddress>& relay = std::nullopt);
// As above; a failure stops the process with its message.
void publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir, const std::string& hash,
                         const std::optional<RelayAddress>& relay = std::nullopt);

}  // namespace velmoran::mapload
