// The final quit: the last step of the connection system's run, for every
// client whose delayed disconnect has run out.
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/accounts/components.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/spawning.h"
#include "modules/network/systems/network_connections.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

constexpr std::string_view kTarget = kConnectionsLogTarget;

bool is_player(const ecs::World& world, ecs::Entity entity) {
  const auto* type = world.get<entities::EntityTypeComponent>(entity);
  return type != nullptr && type->kind == entities::EntityType::Player;
}

}  // namespace

void NetworkConnectionsSystem::final_quit(ecs::World& world, ecs::Entity entity) {
  world.fetch_mut<DelayedDisconnects>().entries.erase(entity);
  if (auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()) {
    analytics->write(accounts::AnalyticsEvent{entity, std::string("player_disconnected"), {}});
  }
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  const std::optional<std::string> user_id = link != nullptr ? std::optional(link->user_id) : std::nullopt;
  if (const auto* name = world.get<teams::NameComponent>(entity)) {
    VLOG_INFO(kTarget, "[USER][DISCONNECT][QUIT] User with nickname {} finally quitted ({}).", loggable_text(name->name),
              user_id ? loggable_text(*user_id) : std::string("none"));
  }
  if (const auto* id = world.get<id::IdComponent>(entity)) {
    world.fetch_mut<ecs::EventChannel<DisconnectedEvent>>().write(DisconnectedEvent{user_id, entity, id->id});
  }
  VLOG_TRACE(kTarget, "Client disconnected");

  auto* shared = world.try_fetch_mut<SharedServerInfo>();
  ServerInfo* info = shared != nullptr ? shared->info.get() : nullptr;
  NetworkComponent* network = world.get_mut<NetworkComponent>(entity);
  // Only a spawned player was counted as one; clearing the mark keeps any
  // later path from lowering the count for it again.
  if (network != nullptr && is_player(world, entity) && std::exchange(network->counted_as_player, false) &&
      info != nullptr) {
    info->lower_player_count();
  }

  auto* cache = world.try_fetch_mut<authentication::AuthCache>();
  const bool has_user = cache != nullptr && authentication::find_cached_user(*cache, user_id).has_value();
  if (has_user && network != nullptr) {
    // Saved inventory, kept for the player's return: not built yet (see the
    // start-up log line). A kick never deletes a saved inventory, and an
    // inventory is only emptied once its record has been sent.
    (void)world.write<authentication::AuthenticationComponent>().remove(entity);
    authentication::unregister_user_entity(*cache, *user_id, entity);
  }

  if (info != nullptr) VLOG_TRACE(kTarget, "Client count: {}", info->lower_client_count());
  world.delete_entity(entity);
}

}  // namespace velmoran::modules::network
