#pragma once
// Turns connected spectators into players. Per tick, two passes:
//   1. examination: each spectator's first `Spawn` of the tick goes through a
//      fixed chain of admission checks (full server, unless the client takes
//      back the player it left waiting, which adds none; not signed in, not
//      subscribed, duplicate user / integrity answer / address ban,
//      lockdown); a refusal is answered with one `ServerLockdown` or
//      `ServerBanned`, an accepted request is queued with its cleaned nickname;
//   2. execution: each queued request either gives the client back the player
//      it left behind (session restore) or builds a new player from the
//      player prefab and moves the client's connection onto it.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "crypto/shared_secret.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/appearance/components.h"
#include "modules/authentication/components.h"
#include "modules/building/components.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/bundle.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/components.h"
#include "modules/teams/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "modules/tiled/zones.h"
#include "modules/trade/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::network {

// One accepted spawn request, kept for the execution pass.
struct PendingSpawn {
  std::string nickname;  // cleaned
  std::vector<std::int32_t> item_indexes;
  std::vector<std::int32_t> item_skin_indexes;
  std::optional<std::string> session;  // absent when the request's was empty
  ecs::Entity spectator;
  std::int32_t skin_idx = 0;
  float primary_color_idx = 0.0f;
  float secondary_color_idx = 0.0f;
  bool start_resources = false;
  bool ad_skin = false;
  bool hide_badges = false;
};

// Texts of the refusals.
inline constexpr std::string_view kServerIsFull = "Server is full";
inline constexpr std::string_view kMustAuthenticate = "Must authenticate";
inline constexpr std::string_view kMustSubscribe = "Must subscribe";

class NetworkSpawnSystem {
 public:
  static constexpr std::string_view name = "network_spawn";
  static constexpr std::string_view timer_name = "NetworkSpawnSystem";
  using Reads = ecs::Types<Config, core::gameworld::Time, NetworkCodec, entities::EntityTypeComponent, id::IdComponent,
                           entities::SpawnPointComponent, TransformComponent, accounts::AmplitudeComponent,
                           teams::NameComponent, teams::TeamComponent, hierarchy::ParentComponent,
                           experience::ExperienceComponent, progression::SkillTreeComponent, tags::TagsComponent,
                           admin::BanList, admin::Lockdown, gamemode::GameModeResource, gameevents::EventManager, appearance::Skins,
                           appearance::WeaponSkins, teams::TeamManager, id::EntityTable,
                           authentication::RepositoryChannel, physics::PhysicsWorld, physics::BodyOwnerMap,
                           tiled::WorldBorders, tiled::ZoneManager, tiled::TileMap, trade::TradeBook,
                           inventory::Bundles>;
  using Writes = ecs::Types<NetworkComponent, authentication::BadgeComponent, authentication::AuthenticationComponent,
                            authentication::AuthCache, interaction::InteractSearchComponent,
                            building::BuildZoneSensorComponent, stamina::StaminaComponent, SharedServerInfo,
                            DelayedDisconnects, ecs::EventChannel<PlayerSpawnedEvent>,
                            ecs::EventChannel<accounts::AnalyticsEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  // Reads "server.max_nickname_length" (24 when missing or unreadable),
  // "spawning.search_free_position" (false) and the shared secret the
  // integrity answers are checked with.
  explicit NetworkSpawnSystem(const Config& config);

  void setup(ecs::World& world);
  void run(ecs::World& world);

  std::uint64_t max_nickname_length() const { return max_nickname_length_; }
  bool search_free_position() const { return search_free_position_; }

 private:
  std::vector<PendingSpawn> examine(ecs::World& world);
  void spawn_new_player(ecs::World& world, PendingSpawn request);

  std::uint64_t max_nickname_length_;
  bool search_free_position_;
  std::optional<crypto::CryptoSettings> crypto_;
  std::mt19937_64 random_;
};

// The session restore of one accepted request: finds the player the client
// left behind (by session, then by user id) and hands it the spectator's
// connection. False when there is none; the caller then builds a new player.
bool restore_session(ecs::World& world, const PendingSpawn& request, const std::string& integrity_request);

// The player a request would take back, if any.
std::optional<ecs::Entity> find_player_to_restore(ecs::World& world, const PendingSpawn& request);

// The restored player's full resend, a deferred change: the change flags of
// its whole inventory (every slot, the active slot, the cursor, the hat and
// shield slots and the kinds shown), its transform (with a modification
// event), its experience level and its badges are set, so that the next
// replication sends all of them again. Nothing for a dead entity; a
// component it lacks is skipped.
void flag_for_full_resend(ecs::World& world, ecs::Entity player);

}  // namespace velmoran::modules::network
