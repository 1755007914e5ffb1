#include "modules/network/systems/server_state.h"

#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::network {

void ServerStateSystem::setup(ecs::World&) {
  VLOG_INFO("velmoran::modules::serverstate",
            "[STARTUP] The server state is broadcast when it changes; status posts and publish/subscribe "
            "messages don't set it yet");
}

void ServerStateSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto text = serverstate::take_server_state_broadcast(world.fetch_mut<serverstate::ServerStateResource>());
    if (!text) return;
    protos::ServerState message;
    message.message = std::move(*text);
    world.fetch_mut<NetworkBroadcastQueue>().push(BroadcastToAll{}, protos::make_message(std::move(message)));
  });
}

}  // namespace velmoran::modules::network
