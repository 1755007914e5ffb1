/*
 * Describes stamina to the game world: the returned descriptor carries the table of component
 * kinds and a callback, which adds the restore system to whichever registry it is later called
 * with.
 */
#include "modules/stamina/module.h"

#include "modules/stamina/components.h"
#include "modules/stamina/systems/stamina_restore.h"

namespace velmoran::modules::stamina {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"StaminaComponent", &core::gameworld::register_kind<StaminaComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<StaminaRestoreSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "stamina", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::stamina
