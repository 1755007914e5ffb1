// The final quit: a step of the connection system's run, for every client
// whose delayed disconnect has run out; the same quit for every client still
// in the game when the server stops; and the save of a player marked for
// saving, which saves what its final quit would, without the quit.
#include <utility>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/accounts/components.h"
#include "modules/authentication/user_cache.h"
#include "modules/building/collect_player_buildings.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/network/spawning.h"
#include "modules/network/systems/network_connections.h"
#include "modules/trade/settlement.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

// How many players the periodic save marks at most in one tick; the others
// that are due wait for the next ticks, so saves spread out.
constexpr std::size_t kAutosavesPerTick = 4;

enum class AfterSave { empty_inventory, keep_inventory };

// Stores the inventory under the game mode's key and removes the per-server
// record; at a quit it then empties the inventory: the items leave the world
// with the player. A record that cannot be written sends nothing and leaves
// the inventory as it is, so the stored record of an earlier stay is not
// replaced by nothing. True when the record was queued for the store.
bool save_inventory(ecs::World& world, ecs::Entity entity, const backend::UserData& user, std::uint32_t mode,
                    AfterSave after) {
  auto* inventory = world.get_mut<inventory::InventoryComponent>(entity);
  if (inventory == nullptr) return false;
  const auto* shared = world.try_fetch<SharedServerInfo>();
  const std::string server = shared != nullptr && shared->info ? shared->info->instance_label : std::string();
  auto text = inventory::write_saved_inventory(
      inventory::SerializedPlayerInventory{*inventory, std::string(inventory::kSavedStateDisconnect), server});
  if (!text) {
    VLOG_ERROR(kConnectionsLogTarget, "Saved inventory of {} can't be written ({}); the stored one is kept", entity, text.error());
    return false;
  }
  if (auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()) {
    analytics->write(accounts::AnalyticsEvent{entity, std::string("player_inventory_serialized"), {}});
  }
  bool queued = false;
  if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>()) {
    // A queue that is full or closed loses the request; the quit goes on.
    queued = channel->sender.send(authentication::request::SetUserEntity{
                 user.id, user.session_token, inventory::saved_inventory_key(mode), std::move(text).value(),
                 ecs::Entity{}}) == authentication::SendStatus::sent;
    (void)channel->sender.send(authentication::request::DeleteUserEntity{
        user.id, user.session_token, inventory::per_server_saved_inventory_key(mode, server)});
  }
  if (after == AfterSave::empty_inventory) inventory::clear_inventory(*inventory);
  return queued;
}

bool keeps_inventories(gamemode::GameMode mode) {
  return mode != gamemode::GameMode::Pvp && mode != gamemode::GameMode::BattleRoyale;
}

// One marked player's save, as its final quit saves it, without the quit.
// True when its inventory was queued for the store.
bool autosave(ecs::World& world, ecs::Entity entity) {
  if (!world.has<NetworkComponent>(entity) || !is_player(world, entity)) return false;
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  auto* cache = world.try_fetch_mut<authentication::AuthCache>();
  if (link == nullptr || cache == nullptr) return false;
  const auto user = authentication::find_cached_user(*cache, link->user_id);
  if (!user) return false;
  authentication::CachedUser& record = *user->second;
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  // The rank: the progress left to report, as at the end of the session.
  if (channel != nullptr) {
    if (auto report = authentication::take_rank_report(record)) (void)channel->sender.send(std::move(*report));
  }
  // The statistics of the life so far, saved with the lifetime totals; the
  // life goes on, so they are added to the totals only when it ends.
  const auto* id = world.get<id::IdComponent>(entity);
  auto* statistics = world.try_fetch_mut<stats::StatisticsData>();
  auto* totals = world.try_fetch_mut<ecs::EventChannel<authentication::AddGlobalStatisticEvent>>();
  if (id != nullptr && statistics != nullptr && totals != nullptr) {
    const auto found = statistics->records.find(id->id);
    totals->write(authentication::AddGlobalStatisticEvent{
        link->user_id, entity, found != statistics->records.end() ? found->second : stats::UserStatisticsData{},
        id->id, true});
  }
  const auto mode = world.fetch<gamemode::GameModeResource>().mode;
  if (!keeps_inventories(mode)) return false;
  return save_inventory(world, entity, record.data, static_cast<std::uint32_t>(mode), AfterSave::keep_inventory);
}

}  // namespace

void save_marked_players(ecs::World& world) {
  std::vector<ecs::Entity> marked;
  ecs::join(world.entities(), world.write<accounts::AutoSaveComponent>())
      .each([&](ecs::Entity entity, accounts::AutoSaveComponent& save) {
        if (!save.save) return;
        save.save = false;
        marked.push_back(entity);
      });
  std::size_t saved = 0;
  for (const ecs::Entity entity : marked) {
    // A player whose stay ends in this tick was saved by its quit.
    if (world.is_dying(entity)) continue;
    if (autosave(world, entity)) ++saved;
  }
  if (!marked.empty()) VLOG_DEBUG(kConnectionsLogTarget, "Autosave: the inventories of {} players saved", saved);
}

void mark_players_due(ecs::World& world, double period) {
  if (!(period > 0.0)) return;
  const double now = world.fetch<core::gameworld::Time>().total;
  std::size_t left = kAutosavesPerTick;
  ecs::join(world.write<accounts::AutoSaveComponent>()).each([&](accounts::AutoSaveComponent& save) {
    // A new player was just loaded from its saved record: its first save is
    // due one period on.
    if (!save.next_save) {
      save.next_save = now + period;
      return;
    }
    if (left == 0 || *save.next_save > now || save.save) return;
    save.save = true;
    save.next_save = now + period;
    --left;
  });
}

bool keep_inventory_for_return(ecs::World& world, ecs::Entity entity) {
  if (!world.has<NetworkComponent>(entity) || !is_player(world, entity)) return false;
  const auto mode = world.fetch<gamemode::GameModeResource>().mode;
  if (!keeps_inventories(mode)) return false;
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  auto* cache = world.try_fetch_mut<authentication::AuthCache>();
  if (link == nullptr || cache == nullptr) return false;
  const auto user = authentication::find_cached_user(*cache, link->user_id);
  if (!user) return false;
  return save_inventory(world, entity, user->second->data, static_cast<std::uint32_t>(mode), AfterSave::empty_inventory);
}

bool final_quit(ecs::World& world, ecs::Entity entity) {
  // First, so that the player's own offer is back in the inventory saved
  // below and the partner's offer goes back to the partner.
  trade::settle_trades_of(world, entity);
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
    // The life's statistics go with the event, to be added to the user's lifetime statistics.
    stats::UserStatisticsData life;
    if (auto* statistics = world.try_fetch_mut<stats::StatisticsData>()) {
      if (const auto found = statistics->records.find(id->id); found != statistics->records.end()) {
        life = std::move(found->second);
        statistics->records.erase(found);
      }
    }
    world.fetch_mut<ecs::EventChannel<DisconnectedEvent>>().write(DisconnectedEvent{user_id, entity, std::move(life), id->id});
    if (auto* teams = world.try_fetch_mut<teams::TeamManager>()) {
      teams->remove_join_requests_of(id->id);
      teams->leave_team(id->id);
    }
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

  bool kept = false;
  auto* cache = world.try_fetch_mut<authentication::AuthCache>();
  const auto user = cache != nullptr ? authentication::find_cached_user(*cache, user_id) : std::nullopt;
  if (user && network != nullptr) {
    kept = keep_inventory_for_return(world, entity);
    (void)world.write<authentication::AuthenticationComponent>().remove(entity);
    authentication::unregister_user_entity(*cache, *user_id, entity);
  }

  if (info != nullptr) VLOG_TRACE(kConnectionsLogTarget, "Client count: {}", info->lower_client_count());
  world.delete_entity(entity);
  return kept;
}

void quit_every_client(ecs::World& world) {
  std::vector<ecs::Entity> clients;
  ecs::join(world.entities(), world.read<NetworkComponent>()).each([&](ecs::Entity entity, const NetworkComponent&) {
    clients.push_back(entity);
  });
  std::size_t kept = 0;
  for (const ecs::Entity entity : clients) {
    if (final_quit(world, entity)) ++kept;
  }
  VLOG_INFO(kConnectionsLogTarget, "[SHUTDOWN] {} clients quit, the inventories of {} players saved", clients.size(), kept);
}

}  // namespace velmoran::modules::network
