#include "modules/guid/module.h"

#include "modules/guid/systems/guid_track.h"

namespace velmoran::modules::guid {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<GUIDTrackSystem>(registry);
}

}  // namespace velmoran::modules::guid
