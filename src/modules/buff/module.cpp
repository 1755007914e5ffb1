/*
 * Describes the buff module to the game world: the returned record carries BuffComponent's
 * registration function and register_systems, which adds BuffSystem, the countdown of running
 * buffs, to the registry.
 */
#include "modules/buff/module.h"

#include "modules/buff/components.h"
#include "modules/buff/systems/buff_system.h"

namespace velmoran::modules::buff {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BuffComponent", &core::gameworld::register_kind<BuffComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BuffSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "buff", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::buff
