#include "modules/network/systems/network_spawn.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <unordered_set>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "crypto/settings.h"
#include "crypto/ticket.h"
#include "entities/player.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/user_cache.h"
#include "modules/buff/components.h"
#include "modules/inventory/bundle.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/spawning.h"
#include "modules/network/systems/network_connections.h"
#include "modules/spatial/free_position.h"
#include "modules/spatial/position_rules.h"
#include "utils/log.h"
#include "utils/uuid.h"

namespace velmoran::modules::network {
namespace {

// Where a player starts when the map has no spawn point.
constexpr Vec2 kDefaultSpawnPoint{5.0f, 5.0f};
constexpr int kRuleAttempts = 100;
constexpr float kRuleSpread = 150.0f;
constexpr float kRuleClearance = 5.0f;
constexpr float kNearSpread = 20.0f;
constexpr float kNearHalfSize = 4.0f;
constexpr std::size_t kNearAttempts = 20;
constexpr double kSpawnProtectionSeconds = 5.0;
constexpr double kAprilFoolsChance = 0.01;

ServerInfo* shared_server_info(ecs::World& world) {
  auto* shared = world.try_fetch_mut<SharedServerInfo>();
  return shared != nullptr ? shared->info.get() : nullptr;
}

void write_analytics(ecs::World& world, accounts::AnalyticsEvent event) {
  if (auto* channel = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()) channel->write(std::move(event));
}

bool is_april_first_utc() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day date{today};
  return date.month() == std::chrono::April && date.day() == std::chrono::day{1};
}

// The positions of the map's spawn points, or the default point.
std::vector<Vec2> spawn_points(const ecs::World& world) {
  std::vector<Vec2> points;
  ecs::join(world.read<entities::SpawnPointComponent>().mask(), world.read<TransformComponent>())
      .each([&](std::uint32_t, const TransformComponent& t) { points.push_back(t.position.get()); });
  if (points.empty()) points.push_back(kDefaultSpawnPoint);
  return points;
}

// Entities tagged "neutrals" never block a spawn spot.
std::vector<ecs::Entity> neutral_entities(const ecs::World& world) {
  std::vector<ecs::Entity> out;
  ecs::join(world.entities(), world.read<tags::TagsComponent>())
      .each([&](ecs::Entity e, const tags::TagsComponent& t) {
        if (std::find(t.tags.begin(), t.tags.end(), tags::Tag::Neutrals) != t.tags.end()) out.push_back(e);
      });
  return out;
}

Vec2 choose_spawn_position(const ecs::World& world, bool search_free_position, std::mt19937_64& random) {
  const std::vector<Vec2> points = spawn_points(world);
  const Vec2 point = points[std::uniform_int_distribution<std::size_t>(0, points.size() - 1)(random)];
  if (world.fetch<gamemode::GameModeResource>().mode == gamemode::GameMode::Trade) return point;
  if (!search_free_position) return point;

  const std::vector<ecs::Entity> neutrals = neutral_entities(world);
  const spatial::PlacementView view = spatial::placement_view(world);
  const std::array<spatial::PlacementRule, 3> rules = {
      spatial::Around{point, kRuleSpread, true},
      spatial::Clearance{kRuleClearance, neutrals},
      spatial::ZoneType{tiled::ZoneType::Normal},
  };
  if (auto found = spatial::find_position_by_rules(rules, kRuleAttempts, view)) return *found;
  if (view.physics != nullptr && view.owners != nullptr) {
    const spatial::Area area{view.borders.min_x, view.borders.min_y, view.borders.max_x - view.borders.min_x,
                             view.borders.max_y - view.borders.min_y};
    if (auto near = spatial::find_free_position(point, kNearSpread, kNearHalfSize, kNearAttempts, area, *view.physics,
                                                *view.owners, {}, [](ecs::Entity) { return false; })) {
      return *near;
    }
  }
  return point;
}

bool returns_to_waiting_player(ecs::World& world, ecs::Entity spectator, const std::string& session) {
  PendingSpawn probe;
  probe.spectator = spectator;
  if (!session.empty()) probe.session = session;
  return find_player_to_restore(world, probe).has_value();
}

void send_module_report(ecs::World& world, std::string_view env, const authentication::AuthenticationComponent* link,
                        const backend::UserData* record, const NetworkComponent& network) {
  if (env.empty()) return;
  std::optional<std::string> report = read_module_report(env);
  if (!report) return;
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  if (channel == nullptr) return;
  authentication::request::SetModules request;
  if (record != nullptr && link != nullptr) {
    request.uid = link->user_id;
    request.session_token = record->session_token;
  }
  request.modules = std::move(*report);
  if (network.connection && network.connection->address) request.address = *network.connection->address;
  // A full or closed queue drops the report; the spawn goes on.
  (void)channel->sender.send(std::move(request));
}

}  // namespace

NetworkSpawnSystem::NetworkSpawnSystem(const Config& config)
    : max_nickname_length_(config.get_uint("server.max_nickname_length").value_or(kDefaultMaxNicknameLength)),
      search_free_position_(config.bool_or("spawning.search_free_position", false)),
      random_(std::random_device{}()) {
  if (auto crypto = crypto::read_crypto_settings(config)) crypto_ = *crypto;
}

void NetworkSpawnSystem::setup(ecs::World&) {
  if (!crypto_) VLOG_WARN(kSpawningLogTarget, "[STARTUP] No shared secret: every spawn request fails its integrity answer");
}

void NetworkSpawnSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    std::vector<PendingSpawn> queue = examine(world);
    for (PendingSpawn& request : queue) {
      if (restore_session(world, request, new_uuid_text())) continue;
      spawn_new_player(world, std::move(request));
    }
  });
}

// ---- examination -------------------------------------------------------

std::vector<PendingSpawn> NetworkSpawnSystem::examine(ecs::World& world) {
  std::vector<PendingSpawn> queue;
  std::unordered_set<std::string> users_this_run;
  const double now = world.fetch<core::gameworld::Time>().total;
  const ServerInfo* info = shared_server_info(world);
  const std::uint32_t players = info != nullptr ? info->player_count.load() : 0;
  const std::uint32_t limit = info != nullptr ? info->connections_limit : 0;
  const auto& types = world.read<entities::EntityTypeComponent>();
  const auto& badges = world.read<authentication::BadgeComponent>();
  const auto& links = world.read<authentication::AuthenticationComponent>();
  const auto& bans = world.fetch<admin::BanList>();
  const auto& lockdown = world.fetch<admin::Lockdown>();
  auto& cache = world.fetch_mut<authentication::AuthCache>();

  ecs::join(world.entities(), world.write<NetworkComponent>())
      .each([&](ecs::Entity entity, NetworkComponent& network) {
        const auto* type = types.get(entity);
        if (type == nullptr || type->kind != entities::EntityType::Spectator) return;
        const auto* link = links.get(entity);
        const authentication::CachedUser* user =
            link != nullptr ? authentication::user_cache_lookup(cache, link->user_id) : nullptr;
        // A prestige under way logs the client out; its spawn waits for that.
        if (user != nullptr && user->prestige_pending) return;
        const auto* spawn = first_received<protos::Spawn>(network);
        if (spawn == nullptr) return;
        const backend::UserData* record = user != nullptr ? &user->data : nullptr;

        const auto* badge = badges.get(entity);
        const bool privileged = is_privileged(badge != nullptr ? &badge->badges.value : nullptr);
        auto lock_down = [&](std::string_view text) {
          protos::ServerLockdown message;
          message.msg = std::string(text);
          queue_message(network, std::move(message));
        };
        // Taking back the player it left waiting adds no player.
        if (!privileged && players >= limit && !returns_to_waiting_player(world, entity, spawn->session)) {
          return lock_down(kServerIsFull);
        }
        if (record == nullptr && players >= 2) return lock_down(kMustAuthenticate);
        if (!is_subscribed(record)) return lock_down(kMustSubscribe);

        const bool duplicate = link != nullptr && !users_this_run.insert(link->user_id).second;
        send_module_report(world, spawn->env, link, record, network);

        const bool integrity_ok =
            crypto_.has_value() && crypto::verify_session_token(spawn->spawn_code, network.integrity_request, *crypto_);
        if (!integrity_ok) {
          if (link != nullptr) {
            VLOG_WARN(kSpawningLogTarget, "Cheat player: {} {}", loggable_text(spawn->nickname), loggable_text(link->user_id));
          } else {
            VLOG_WARN(kSpawningLogTarget, "Cheat player: {}", loggable_text(spawn->nickname));
          }
        }
        const bool banned_address =
            network.connection && network.connection->address && bans.is_banned(*network.connection->address, now);
        // An administrator's ban is by user id and holds for every badge.
        const bool banned_user = link != nullptr && bans.is_banned(link->user_id, now);
        const bool refused = banned_user || (banned_address ? (duplicate || !(integrity_ok && privileged))
                                                            : (duplicate || !integrity_ok));
        if (refused) {
          queue_message(network, protos::ServerBanned{});
          return;
        }
        if (lockdown.active(now) && !privileged) return lock_down(lockdown.text);

        PendingSpawn request;
        request.nickname = clean_nickname(spawn->nickname, max_nickname_length_);
        request.item_indexes = spawn->item_indexes;
        request.item_skin_indexes = spawn->item_skin_indexes;
        if (!spawn->session.empty()) request.session = spawn->session;
        request.spectator = entity;
        request.skin_idx = spawn->skin_idx;
        request.primary_color_idx = spawn->primary_color_idx;
        request.secondary_color_idx = spawn->secondary_color_idx;
        request.start_resources = spawn->start_resources;
        request.ad_skin = spawn->ad_skin;
        request.hide_badges = spawn->hide_badges;
        queue.push_back(std::move(request));
      });
  return queue;
}

// ---- a new player ------------------------------------------------------

void NetworkSpawnSystem::spawn_new_player(ecs::World& world, PendingSpawn request) {
  const ecs::Entity spectator = request.spectator;
  NetworkComponent* old_network = world.get_mut<NetworkComponent>(spectator);
  if (old_network == nullptr) return;
  if (old_network->connection) {
    VLOG_INFO(kSpawningLogTarget, "Spawn player: {} {}", loggable_text(request.nickname),
              address_debug_text(old_network->connection->address));
  }

  auto& cache = world.fetch_mut<authentication::AuthCache>();
  const auto* link_ptr = world.get<authentication::AuthenticationComponent>(spectator);
  const std::optional<std::string> user_id = link_ptr ? std::optional(link_ptr->user_id) : std::nullopt;
  authentication::CachedUser* user = user_id ? authentication::user_cache_lookup(cache, *user_id) : nullptr;
  const backend::UserData* record = user != nullptr ? &user->data : nullptr;

  const Vec2 position = choose_spawn_position(world, search_free_position_, random_);
  const std::string session = new_uuid_text();

  const auto& skins = world.fetch<appearance::Skins>();
  std::unordered_map<inventory::ItemType, std::int32_t> weapon_skins =
      choose_weapon_skins(world.fetch<appearance::WeaponSkins>(), record, request.item_indexes,
                          request.item_skin_indexes);
  const std::int32_t skin = choose_character_skin(skins, record, request.skin_idx, request.ad_skin, [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  });

  static const Config kNoSettings;
  const Config* config = world.try_fetch<Config>();
  entities::PlayerBundle bundle = entities::build_player("entities.player", config != nullptr ? *config : kNoSettings);
  if (const auto* amplitude = world.get<accounts::AmplitudeComponent>(spectator)) bundle.amplitude = *amplitude;

  bundle.experience.level.set(record != nullptr ? std::max(record->level, 1) : 1);
  bundle.experience.current_exp.set(record != nullptr ? std::max(record->experience, 0) : 0);

  NetworkComponent& network = bundle.network;
  network.connection = std::exchange(old_network->connection, std::nullopt);
  network.outgoing.clear();
  {
    protos::PlayerSpawn spawned;
    spawned.session = session;
    queue_message(network, std::move(spawned));
  }
  network.session = session;
  network.integrity_request = old_network->integrity_request;
  network.viewport = old_network->viewport;
  network.connected_at = old_network->connected_at;
  network.last_ping_time = old_network->last_ping_time;
  network.cheater = false;
  network.counted_as_player = true;
  network.survival_start = world.fetch<core::gameworld::Time>().total;

  if (const auto* id = world.get<id::IdComponent>(spectator)) bundle.id = *id;
  bundle.appearance.weapon_skins = std::move(weapon_skins);
  bundle.appearance.skin_idx.set(skin);
  bundle.appearance.primary_color_idx.set(request.primary_color_idx);
  bundle.appearance.secondary_color_idx.set(request.secondary_color_idx);
  bundle.name.name.set(request.nickname);
  bundle.transform = TransformComponent(position, 0.0f);
  bundle.inventory = inventory::new_player_inventory();
  // The start pack, when asked for, goes to newcomers without an account
  // record and to every player of the modes that start from nothing.
  const auto mode = world.fetch<gamemode::GameModeResource>().mode;
  if (request.start_resources &&
      (record == nullptr || mode == gamemode::GameMode::Pvp || mode == gamemode::GameMode::BattleRoyale)) {
    if (const auto* pack = world.fetch<inventory::Bundles>().find(inventory::kStartPackBundle)) {
      inventory::add_start_pack(bundle.inventory.grid, *pack, user_id, inventory::items_database());
    }
  }

  old_network->retired = true;

  {
    const bool official_only = [&] {
      if (request.skin_idx < 0 || request.skin_idx >= std::int32_t(appearance::kSkinKindCount)) return false;
      const auto it = skins.entries.find(static_cast<appearance::SkinKind>(request.skin_idx));
      return it != skins.entries.end() && it->second.only_official_servers;
    }();
    accounts::AnalyticsEvent properties{spectator, std::nullopt, {}};
    properties.properties = {
        {"ad_skin", request.ad_skin ? "true" : "false"},
        {"nickname", request.nickname},
        {"skin_idx", std::to_string(official_only ? 0 : request.skin_idx)},
        {"skin_name", std::string(skin_name_for_analytics(request.skin_idx))},
    };
    write_analytics(world, std::move(properties));
    write_analytics(world, accounts::AnalyticsEvent{spectator, std::string("player_spawn"), {}});
  }

  if (ServerInfo* info = shared_server_info(world)) info->raise_player_count();

  const ecs::Entity player = entities::spawn_player_lazy(world, std::move(bundle));
  world.lazy().exec([player](ecs::World& w) {
    if (auto* buffs = w.get_mut<buff::BuffComponent>(player)) {
      buff::add_buff(*buffs, buff::BuffKind::NoDamage, kSpawnProtectionSeconds);
    }
  });

  world.fetch_mut<ecs::EventChannel<PlayerSpawnedEvent>>().write(
      PlayerSpawnedEvent{record != nullptr ? std::optional(*record) : std::nullopt, player, false});

  const auto* old_badges = world.get<authentication::BadgeComponent>(spectator);
  const bool had_badges = old_badges != nullptr;
  const bool badges_hidden = had_badges && old_badges->hide_badges.value;
  // The spectator goes at the next maintenance; nothing of it is read below.
  world.delete_entity(spectator);

  if (!user_id) return;
  world.lazy().insert(player, authentication::AuthenticationComponent{*user_id});
  VLOG_INFO(kSpawningLogTarget, "[AUTH] Spawning: {} = {}", spectator, loggable_text(*user_id));
  if (had_badges && record != nullptr) {
    const bool april_fools = is_april_first_utc() && std::uniform_real_distribution<double>(0.0, 1.0)(random_) < kAprilFoolsChance;
    authentication::BadgeComponent badges;
    badges.badges.set(new_player_badges(*record, request.nickname, april_fools));
    badges.hide_badges.set(badges_hidden || request.hide_badges);
    world.lazy().insert(player, std::move(badges));
  }
  if (user != nullptr) {
    auto slot = std::find(user->entities.begin(), user->entities.end(), spectator);
    if (slot != user->entities.end()) {
      *slot = player;
      return;
    }
  }
  VLOG_ERROR(kSpawningLogTarget, "Can't replace old entity with new one in UserCache");
}

}  // namespace velmoran::modules::network
