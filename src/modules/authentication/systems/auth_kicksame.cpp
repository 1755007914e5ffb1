#include "modules/authentication/systems/auth_kicksame.h"

#include <map>
#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::authentication::auth_kicksame";
constexpr std::string_view kKickReason = "Enter to another server (by kicksame).";

}  // namespace

void KickSameUserIdsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    timer_ -= world.fetch<core::gameworld::Time>().delta;
    if (timer_ >= 0.0) return;
    timer_ = period_;

    std::map<std::string, std::vector<ecs::Entity>> players_by_user;
    ecs::join(world.entities(), world.read<AuthenticationComponent>(), world.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity entity, const AuthenticationComponent& link, const entities::EntityTypeComponent& type) {
          if (type.kind == entities::EntityType::Player) players_by_user[link.user_id].push_back(entity);
        });

    auto& kicks = world.fetch_mut<ecs::EventChannel<network::KickEvent>>();
    for (const auto& [user_id, players] : players_by_user) {
      if (players.size() < 2) continue;
      for (ecs::Entity entity : players) {
        VLOG_WARN(kLogTarget, "[USER][KICK] [auth_kicksame]: {}", user_id);
        kicks.write(network::kick(entity, std::string(kKickReason)));
      }
    }
  });
}

}  // namespace velmoran::modules::authentication
