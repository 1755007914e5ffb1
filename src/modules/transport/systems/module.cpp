#include "modules/transport/systems/module.h"

#include "modules/transport/systems/transport.h"
#include "modules/transport/systems/transport_damage.h"
#include "modules/transport/systems/transport_mount_push.h"
#include "modules/transport/systems/transport_seat.h"

namespace velmoran::modules::transport {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TransportDamageSystem>(registry);
  core::gameworld::register_system<TransportSeatSystem>(registry);
  core::gameworld::register_system<TransportSystem>(registry);
  core::gameworld::register_system<TransportPushOnMountSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "transport_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::transport
