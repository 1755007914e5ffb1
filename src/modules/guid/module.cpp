/*
 * Describes the GUID component kind and its tracking system to the world's set-up; it needs no
 * set-up step of its own, because GUIDTrackSystem::setup inserts a GUIDTable when the world has
 * none.
 */
#include "modules/guid/module.h"

#include "modules/guid/components.h"
#include "modules/guid/systems/guid_track.h"

namespace velmoran::modules::guid {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"GUIDComponent", &core::gameworld::register_kind<GUIDComponent>},
};

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<GUIDTrackSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "guid", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::guid
