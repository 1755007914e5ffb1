#include "modules/death/systems/death_network_system.h"

#include <utility>

#include "core/gameworld/system_registry.h"
#include "entities/spectator.h"
#include "modules/authentication/user_cache.h"
#include "modules/building/collect_player_buildings.h"
#include "modules/id/id_counter.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::death {
namespace {


// A spectator that takes over a client during its delayed disconnection has
// this long left.
constexpr double kSpectatorDisconnectSeconds = 5.0;

bool is_player(const ecs::World& world, ecs::Entity entity) {
  const auto* type = world.get<entities::EntityTypeComponent>(entity);
  return type != nullptr && type->kind == entities::EntityType::Player;
}

}  // namespace

void DeathNetworkSystem::setup(ecs::World& world) {
  // Registered here, with the world to itself: the other readers of the
  // deaths may run beside this system.
  if (!deaths_) deaths_ = world.fetch_mut<ecs::EventChannel<DeathEvent>>().register_reader();
}

void DeathNetworkSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!deaths_) deaths_ = world.fetch_mut<ecs::EventChannel<DeathEvent>>().register_reader();
    if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>()) waiting_.flush(channel->sender);
    for (const DeathEvent& death : world.fetch<ecs::EventChannel<DeathEvent>>().read(*deaths_)) {
      if (death.recovers || !world.is_alive(death.entity)) continue;
      if (!world.has<network::NetworkComponent>(death.entity)) continue;
      // Already on its way out, as a client's final quit earlier in the tick
      // leaves it: that client has left, and a spectator made for it would
      // stay in the world with nobody to end it.
      if (world.is_dying(death.entity)) continue;
      hand_over(world, death.entity);
    }
  });
}

// Sends the request after the waiting ones; a full queue keeps it for the
// next run, so the tick never waits on the repository worker.
void DeathNetworkSystem::send(ecs::World& world, authentication::RepositoryRequest request) {
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  (void)waiting_.send(channel != nullptr ? channel->sender : authentication::RepositorySender{}, std::move(request));
}

void DeathNetworkSystem::hand_over(ecs::World& world, ecs::Entity dead) {
  network::NetworkComponent& network = *world.get_mut<network::NetworkComponent>(dead);
  const auto* at = world.get<TransformComponent>(dead);
  const Vec2 position = at != nullptr ? at->position.get() : Vec2{};
  const bool player = is_player(world, dead);

  auto* shared = world.try_fetch_mut<network::SharedServerInfo>();
  network::ServerInfo* info = shared != nullptr ? shared->info.get() : nullptr;
  if (player && std::exchange(network.counted_as_player, false) && info != nullptr) info->lower_player_count();

  const auto* link = world.get<authentication::AuthenticationComponent>(dead);
  const auto mode = world.fetch<gamemode::GameModeResource>().mode;
  if (player && link != nullptr && mode != gamemode::GameMode::Pvp && mode != gamemode::GameMode::BattleRoyale) {
    auto& cache = world.fetch_mut<authentication::AuthCache>();
    if (const auto user = authentication::find_cached_user(cache, link->user_id)) {
      const auto code = static_cast<std::uint32_t>(mode);
      const std::string server = info != nullptr ? info->instance_label : std::string();
      const backend::UserData& record = user->second->data;
      send(world, authentication::request::DeleteUserEntity{record.id, record.session_token,
                                                            inventory::saved_inventory_key(code)});
      send(world, authentication::request::DeleteUserEntity{
                      record.id, record.session_token, inventory::per_server_saved_inventory_key(code, server)});
    }
  }

  std::vector<building::HandedBuilding> buildings;
  if (const auto* teams = world.try_fetch<teams::TeamManager>()) {
    if (const auto* table = world.try_fetch<id::EntityTable>()) {
      buildings = building::collect_player_buildings(world, dead, *teams, *table);
    }
  }

  world.delete_entity(dead);

  const auto* own_id = world.get<id::IdComponent>(dead);
  const std::uint64_t id = own_id != nullptr ? own_id->id : id::next_entity_id();

  auto& statistics = world.fetch_mut<stats::StatisticsData>();
  const stats::UserStatisticsData& record = stats::find_statistics(statistics, id);
  std::string text = stats::write_user_statistics(record);
  if (link != nullptr) {
    world.fetch_mut<ecs::EventChannel<authentication::AddGlobalStatisticEvent>>().write(
        authentication::AddGlobalStatisticEvent{link->user_id, dead, record, id});
  }
  statistics.records.erase(id);

  // The player stays in its team as the spectator (same id), but its
  // requests to join other teams end with its life.
  if (auto* teams = world.try_fetch_mut<teams::TeamManager>()) teams->remove_join_requests_of(id);

  entities::SpectatorBundle bundle = entities::build_spectator();
  if (const auto* amplitude = world.get<accounts::AmplitudeComponent>(dead)) bundle.amplitude = *amplitude;
  network::NetworkComponent& next = bundle.network;
  next.connection = std::exchange(network.connection, std::nullopt);
  {
    protos::PlayerDespawn despawn;
    despawn.stats = std::move(text);
    network::queue_message(next, std::move(despawn));
  }
  next.integrity_request = network.integrity_request;
  next.viewport = network.viewport;
  next.client_info = network.client_info;
  next.client_kind = network.client_kind;
  next.connected_at = network.connected_at;
  next.survival_start = network.survival_start;
  next.last_ping_time = network.last_ping_time;
  next.cheater = network.cheater;
  bundle.transform = TransformComponent(position, 0.0f);
  bundle.id.id = id;
  const ecs::Entity spectator = entities::spawn_spectator_lazy(world, std::move(bundle));

  if (link != nullptr) {
    auto users = authentication::UserCache::of(world);
    authentication::user_cache_replace_entity(users, dead, spectator);
  }
  if (const auto* badge = world.get<authentication::BadgeComponent>(dead)) world.lazy().insert(spectator, *badge);

  auto& delayed = world.fetch_mut<network::DelayedDisconnects>().entries;
  if (delayed.erase(dead) > 0) delayed[spectator] = kSpectatorDisconnectSeconds;

  building::tell_new_owners(world, buildings);
}

}  // namespace velmoran::modules::death
