/*
 * Describes the network module to the game world: its component kinds, its systems and the
 * resources inserted at world setup. world_module only fills in a record that names the table and
 * the two functions; registration and insertion happen when those functions are called.
 */
#include "modules/network/module.h"

#include "core/ecs/event_channel.h"
#include "modules/network/components.h"
#include "modules/network/protos/settings.h"
#include "modules/network/systems/antibot_system.h"
#include "modules/network/systems/anticheat.h"
#include "modules/network/systems/assign_id.h"
#include "modules/network/systems/limit_private_players.h"
#include "modules/network/systems/logout.h"
#include "modules/network/systems/network_connections.h"
#include "modules/network/systems/network_input.h"
#include "modules/network/systems/network_send.h"
#include "modules/network/systems/network_spawn.h"
#include "modules/network/systems/network_set_viewport_size.h"
#include "modules/network/systems/server_state.h"

namespace velmoran::modules::network {
namespace {

// Has static storage, so a module record that merely refers to the table stays valid after
// world_module returns.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"NetworkComponent", &core::gameworld::register_kind<NetworkComponent>},
    {"AnticheatComponent", &core::gameworld::register_kind<AnticheatComponent>},
};

Expected<bool> insert_network_resources(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  // Read before the first insert, so a failed read returns its error with none of these resources
  // added to the world.
  auto mask = protos::read_frame_mask(context.config);
  if (!mask) return fail(mask.error());
  world.insert_resource(NetworkCodec{protos::FrameCodec(*mask)});
  world.insert_resource(DelayedDisconnects{});
  world.insert_resource(AddressedMessageQueue{});
  world.insert_resource(NetworkBroadcastQueue{});
  world.insert_resource(ecs::EventChannel<KickEvent>{});
  world.insert_resource(ecs::EventChannel<ConnectedEvent>{});
  world.insert_resource(ecs::EventChannel<DisconnectedEvent>{});
  world.insert_resource(ecs::EventChannel<PlayerSpawnedEvent>{});
  return true;
}

}  // namespace

// Hands the systems over with connections first and sending last. Keep that order when adding one,
// unless the registry is known to ignore it.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<NetworkConnectionsSystem>(registry);
  core::gameworld::register_system<NetworkSpawnSystem>(registry);
  core::gameworld::register_system<AssignIdSystem>(registry);
  core::gameworld::register_system<SetViewportSizeSystem>(registry);
  core::gameworld::register_system<NetworkInputSystem>(registry);
  core::gameworld::register_system<AnticheatSystem>(registry);
  core::gameworld::register_system<AntibotSystem>(registry);
  core::gameworld::register_system<LogoutSystem>(registry);
  core::gameworld::register_system<ServerStateSystem>(registry);
  core::gameworld::register_system<LimitPrivatePlayersSystem>(registry);
  core::gameworld::register_system<NetworkSendSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  // Designated initializers must follow the declaration order of WorldModule's members.
  return {.name = "network",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_network_resources};
}

}  // namespace velmoran::modules::network
