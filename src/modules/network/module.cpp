#include "modules/network/module.h"

#include "core/ecs/event_channel.h"
#include "modules/network/components.h"
#include "modules/network/protos/settings.h"
#include "modules/network/systems/network_send.h"

namespace velmoran::modules::network {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"NetworkComponent", &core::gameworld::register_kind<NetworkComponent>},
};

Expected<bool> insert_network_resources(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  auto mask = protos::read_frame_mask(context.config);
  if (!mask) return fail(mask.error());
  world.insert_resource(NetworkCodec{protos::FrameCodec(*mask)});
  world.insert_resource(DelayedDisconnects{});
  world.insert_resource(AddressedMessageQueue{});
  world.insert_resource(NetworkBroadcastQueue{});
  world.insert_resource(ecs::EventChannel<KickEvent>{});
  world.insert_resource(ecs::EventChannel<ConnectedEvent>{});
  world.insert_resource(ecs::EventChannel<DisconnectedEvent>{});
  return true;
}

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<NetworkSendSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "network",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_network_resources};
}

}  // namespace velmoran::modules::network
