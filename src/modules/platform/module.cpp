/*
 * Describes the platform module as a WorldModule value: a table with one component kind and a
 * callback that registers PlatformSystem.
 */
#include "modules/platform/module.h"

#include "modules/platform/components.h"
#include "modules/platform/systems/platform.h"

namespace velmoran::modules::platform {
namespace {

// Has static storage, so a view of it stays valid after world_module returns.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"PlatformComponent", &core::gameworld::register_kind<PlatformComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<PlatformSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "platform", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::platform
