#include "modules/network/systems/logout.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::network::connections";

}  // namespace

void LogoutSystem::setup(ecs::World&) {
  VLOG_INFO(kLogTarget,
            "[STARTUP] Logout does not detach the account or remove the badges yet: player accounts are not "
            "part of this build");
}

void LogoutSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& kicks = world.fetch_mut<ecs::EventChannel<KickEvent>>();
    const auto& types = world.read<entities::EntityTypeComponent>();
    ecs::join(world.entities(), world.write<NetworkComponent>())
        .each([&](ecs::Entity entity, NetworkComponent& network) {
          if (network.retired) return;
          // A logout in the same tick as a spawn is left unanswered.
          if (has_received<protos::Spawn>(network)) return;
          if (!has_received<protos::RequestLogout>(network)) return;

          protos::CoinsUpdated coins;
          coins.coins = 0;
          queue_message(network, std::move(coins));
          protos::PremiumUpdated premium;
          premium.date = kNoPremiumDate;
          queue_message(network, std::move(premium));
          queue_message(network, protos::LoggedOut{});

          const entities::EntityTypeComponent* type = types.get(entity);
          if (type && type->kind == entities::EntityType::Player) kicks.write(kick(entity, "Logged out."));
        });
  });
}

}  // namespace velmoran::modules::network
