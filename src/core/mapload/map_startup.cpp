#include "core/mapload/map_startup.h"

#include <iostream>
#include <mutex>

#include "core/gameworld/game_world.h"
#include "core/mapload/map_archive.h"
#include "utils/panic.h"

namespace velmoran::mapload {

Expected<bool> try_publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir,
                                       const std::string& hash, const std::optional<RelayAddress>& relay) {
  auto archive = write_map_archive(map_dir, hash);
  if (!archive) return fail(archive.error());
  std::lock_guard guard(game_world.world->lock);
  if (game_world.network_config.network_mode == NetworkMode::Host) return true;
  if (!relay) return fail("Relay mode: no relay key, so the map can't be uploaded");
  return publish_to_relay(*relay, hash, *archive, std::cout);
}

void publish_map_archive(core::gameworld::GameWorld& game_world, const std::string& map_dir, const std::string& hash,
                         const std::optional<RelayAddress>& relay) {
  auto published = try_publish_map_archive(game_world, map_dir, hash, relay);
  if (!published) panic(published.error());
}

}  // namespace velmoran::mapload
