/*
 * Describes the illusion hat to the game world: one component kind and one system. No maintenance
 * hook is set, since an effect that has run out is removed through the world's own lazy queue.
 */
#include "modules/illusionhat/module.h"

#include "modules/illusionhat/components.h"
#include "modules/illusionhat/systems/illusionhatsystem.h"

namespace velmoran::modules::illusionhat {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"IllusionHatComponent", &core::gameworld::register_kind<IllusionHatComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<IllusionHatSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "illusionhat", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::illusionhat
