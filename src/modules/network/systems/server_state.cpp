#include "modules/network/systems/server_state.h"

#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::network {

void ServerStateSystem::setup(ecs::World&) {
  VLOG_INFO("velmoran::modules::serverstate",
            "[STARTUP] The server state is set by status posts; publish/subscribe messages can't set it yet: "
            "the publish/subscribe link is not built");
}

void ServerStateSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& resource = world.fetch_mut<serverstate::ServerStateResource>();
    if (auto* pubsub = world.try_fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>()) {
      if (!pubsub_reader_) {
        pubsub_reader_ = pubsub->register_reader();
      } else {
        for (const accounts::PubSubIncomingEvent& event : pubsub->read(*pubsub_reader_)) {
          serverstate::apply_server_state_event(resource, event.channel, event.data);
        }
      }
    }
    if (const auto* queue = world.try_fetch<core::web_command::WebCommandQueue>()) {
      const std::string& server_secret = world.fetch<SecretAuthKey>().secret;
      for (const core::web_command::WebCommand& command : queue->commands) {
        if (const auto* status = std::get_if<core::web_command::ServerStatus>(&command)) {
          serverstate::apply_server_status_command(resource, server_secret, status->secret, status->status);
        }
      }
    }
    auto text = serverstate::take_server_state_broadcast(resource);
    if (!text) return;
    protos::ServerState message;
    message.message = std::move(*text);
    world.fetch_mut<NetworkBroadcastQueue>().push(BroadcastToAll{}, protos::make_message(std::move(message)));
  });
}

}  // namespace velmoran::modules::network
