#include "modules/death/module.h"

#include "modules/death/components.h"
#include "modules/death/systems/death_events.h"
#include "modules/death/systems/death_network_system.h"
#include "modules/death/systems/death_system.h"

namespace velmoran::modules::death {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"DeadComponent", &core::gameworld::register_kind<DeadComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DeathEventSendSystem>(registry);
  core::gameworld::register_system<DeathSystem>(registry);
  core::gameworld::register_system<DeathNetworkSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "death", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::death
