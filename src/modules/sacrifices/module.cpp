#include "modules/sacrifices/module.h"

#include "modules/sacrifices/components.h"
#include "modules/sacrifices/systems/sacrifices.h"
#include "modules/sacrifices/systems/sacrifices_filter.h"

namespace velmoran::modules::sacrifices {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"SacrificesComponent", &core::gameworld::register_kind<SacrificesComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SacrificesSystem>(registry);
  core::gameworld::register_system<SacrificesDamageFilterSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "sacrifices", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::sacrifices
