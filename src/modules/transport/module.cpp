#include "modules/transport/module.h"

#include "modules/transport/components.h"
#include "modules/transport/systems/transport.h"
#include "modules/transport/systems/transport_damage.h"
#include "modules/transport/systems/transport_mount_push.h"
#include "modules/transport/systems/transport_seat.h"

namespace velmoran::modules::transport {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TransportSeatComponent", &core::gameworld::register_kind<TransportSeatComponent>},
    {"TransportComponent", &core::gameworld::register_kind<TransportComponent>},
    {"TransportDriverComponent", &core::gameworld::register_kind<TransportDriverComponent>},
    {"TransportPushOnMountComponent", &core::gameworld::register_kind<TransportPushOnMountComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TransportDamageSystem>(registry);
  core::gameworld::register_system<TransportSeatSystem>(registry);
  core::gameworld::register_system<TransportSystem>(registry);
  core::gameworld::register_system<TransportPushOnMountSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "transport", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::transport
