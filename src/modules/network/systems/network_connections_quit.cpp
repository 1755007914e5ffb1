// The final quit: the last step of the connection system's run, for every
// client whose delayed disconnect has run out.
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/accounts/components.h"
#include "modules/authentication/user_cache.h"
#include "modules/building/collect_player_buildings.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/network/spawning.h"
#include "modules/network/systems/network_connections.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

// Keeps a quitting player's inventory for its return: the record under the
// game mode's key, and the per-server record removed. Every quit saves, a kick
// included: a kicked player comes back to its items. A record that cannot be
// written sends nothing and leaves the inventory as it is, so the stored
// record of an earlier stay is not replaced by nothing.
void save_inventory(ecs::World& world, ecs::Entity entity, const backend::UserData& user, const ServerInfo* info,
                    std::uint32_t mode) {
  auto* inventory = world.get_mut<inventory::InventoryComponent>(entity);
  if (inventory == nullptr) return;
  const std::string server = info != nullptr ? info->instance_label : std::string();
  auto text = inventory::write_saved_inventory(
      inventory::SerializedPlayerInventory{*inventory, std::string(inventory::kSavedStateDisconnect), server});
  if (!text) {
    VLOG_ERROR(kConnectionsLogTarget, "Saved inventory of {} can't be written ({}); the stored one is kept", entity, text.error());
    return;
  }
  if (auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()) {
    analytics->write(accounts::AnalyticsEvent{entity, std::string("player_inventory_serialized"), {}});
  }
  if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>()) {
    // A queue that is full or closed loses the request; the quit goes on.
    (void)channel->sender.send(authentication::request::SetUserEntity{
        user.id, user.session_token, inventory::saved_inventory_key(mode), std::move(text).value(), ecs::Entity{}});
    (void)channel->sender.send(authentication::request::DeleteUserEntity{
        user.id, user.session_token, inventory::per_server_saved_inventory_key(mode, server)});
  }
  inventory::clear_inventory(*inventory);
}

}  // namespace

void NetworkConnectionsSystem::final_quit(ecs::World& world, ecs::Entity entity) {
  building::hand_over_buildings(world, entity);
  world.fetch_mut<DelayedDisconnects>().entries.erase(entity);
  if (auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()) {
    analytics->write(accounts::AnalyticsEvent{entity, std::string("player_disconnected"), {}});
  }
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  const std::optional<std::string> user_id = link != nullptr ? std::optional(link->user_id) : std::nullopt;
  if (const auto* name = world.get<teams::NameComponent>(entity)) {
    VLOG_INFO(kConnectionsLogTarget, "[USER][DISCONNECT][QUIT] User with nickname {} finally quitted ({}).", loggable_text(name->name.value),
              user_id ? loggable_text(*user_id) : std::string("none"));
  }
  if (const auto* id = world.get<id::IdComponent>(entity)) {
    world.fetch_mut<ecs::EventChannel<DisconnectedEvent>>().write(DisconnectedEvent{user_id, entity, id->id});
  }
  VLOG_TRACE(kConnectionsLogTarget, "Client disconnected");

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
  const auto user = cache != nullptr ? authentication::find_cached_user(*cache, user_id) : std::nullopt;
  if (user && network != nullptr) {
    const auto mode = world.fetch<gamemode::GameModeResource>().mode;
    if (mode != gamemode::GameMode::Pvp && mode != gamemode::GameMode::BattleRoyale && is_player(world, entity)) {
      save_inventory(world, entity, user->second->data, info, static_cast<std::uint32_t>(mode));
    }
    (void)world.write<authentication::AuthenticationComponent>().remove(entity);
    authentication::unregister_user_entity(*cache, *user_id, entity);
  }

  if (info != nullptr) VLOG_TRACE(kConnectionsLogTarget, "Client count: {}", info->lower_client_count());
  world.delete_entity(entity);
}

}  // namespace velmoran::modules::network
