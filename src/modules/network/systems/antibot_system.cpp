#include "modules/network/systems/antibot_system.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::network {

void AntibotSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double now = world.fetch<core::gameworld::Time>().total;
    auto& kicks = world.fetch_mut<ecs::EventChannel<KickEvent>>();
    const auto& types = world.read<entities::EntityTypeComponent>();
    ecs::join(world.entities(), world.write<NetworkComponent>(), types)
        .each([&](ecs::Entity entity, NetworkComponent& network, const entities::EntityTypeComponent& type) {
          const protos::Ping* ping = nullptr;
          for (const AnyMessage& received : network.received) {
            if (const auto* craft = received.as<protos::InputCraftRequest>(); craft && craft->count == 0) {
              kicks.write(kick(entity, "ERR_AC_1"));
            }
            if (!ping) ping = received.as<protos::Ping>();
          }
          if (ping && network.viewport.width > 1.0f && network.viewport.height > 1.0f) {
            network.last_ping_time = now;
          }
          if (type.kind == entities::EntityType::Spectator && now - network.last_ping_time > kSpectatorPingTimeout) {
            kicks.write(kick(entity));
          }
        });
  });
}

}  // namespace velmoran::modules::network
