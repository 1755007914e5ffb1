#include "modules/network/systems/logout.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/network_connections.h"
#include "modules/trade/settlement.h"

namespace velmoran::modules::network {

void LogoutSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& kicks = world.fetch_mut<ecs::EventChannel<KickEvent>>();
    const auto& types = world.read<entities::EntityTypeComponent>();
    auto& badges = world.write<authentication::BadgeComponent>();
    authentication::UserCache users = authentication::UserCache::of(world);
    ecs::join(world.entities(), world.write<NetworkComponent>())
        .each([&](ecs::Entity entity, NetworkComponent& network) {
          if (network.retired) return;
          // A logout in the same tick as a spawn is left unanswered.
          if (has_received<protos::Spawn>(network)) return;
          if (!has_received<protos::RequestLogout>(network)) return;

          // The logout ends the player's stay: its inventory is saved now,
          // while the user is still attached (its final quit then finds no
          // user and saves nothing a second time), with the offer of its
          // open trade back in it.
          trade::settle_trades_of(world, entity);
          (void)keep_inventory_for_return(world, entity);
          authentication::detach_user_on_logout(users, entity);
          badges.remove(entity);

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
